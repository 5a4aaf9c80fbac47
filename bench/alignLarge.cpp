// Times one alignment of two long random sequences and reports how far it raised the peak
// resident memory of the process, to show that memory stays linear in the lengths (a table of
// the two lengths multiplied would not fit).
//
// Usage: align_large [LENGTH [ALPHABET]]   (defaults 100000 and 256; random symbols from a fixed
// seed). Aligns under transposition 0, then under the best transposition.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "tindel/tindel.h"

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::vector<std::uint8_t> randomSequence(std::mt19937& random, std::size_t length, int alphabet) {
    std::uniform_int_distribution<int> symbol(0, alphabet - 1);
    std::vector<std::uint8_t> s(length);
    for (auto& c : s) c = static_cast<std::uint8_t>(symbol(random));
    return s;
}

template <typename Align>
void measure(const char* what, Align run) {
    const long before = peakKilobytes();
    const auto start = std::chrono::steady_clock::now();
    const tindel::Alignment alignment = run();
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    const long after = peakKilobytes();
    std::printf("%s: %.2f s, distance %d, transposition %d, %zu pairs; peak memory %.1f MB "
                "(+%.1f MB)\n",
                what, seconds.count(), alignment.distance, alignment.transposition,
                alignment.pairs.size(), after / 1024.0, (after - before) / 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t length = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const int alphabet = argc > 2 ? std::atoi(argv[2]) : 256;
    if (length == 0 || alphabet < 1 || alphabet > 256) {
        std::fprintf(stderr, "usage: align_large [LENGTH [ALPHABET]] (ALPHABET 1..256)\n");
        return 2;
    }
    std::mt19937 random(4711);
    const std::vector<std::uint8_t> a = randomSequence(random, length, alphabet);
    const std::vector<std::uint8_t> b = randomSequence(random, length, alphabet);
    std::printf("two random sequences of %zu symbols over %d; peak memory %.1f MB with both\n",
                length, alphabet, peakKilobytes() / 1024.0);
    measure("align(a, b, 0)", [&] { return tindel::align(a, b, 0); });
    measure("align(a, b)", [&] { return tindel::align(a, b); });
    return 0;
}
