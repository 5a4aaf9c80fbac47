// memory_estimate fileA fileB: prints the bytes that tindel's memory check expects a run on the
// two files to hold at its peak, so that bench/scaling can set it beside the measured peak.
#include <cstdint>
#include <cstdio>
#include <exception>

#include "memoryCheck.h"
#include "readFile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: memory_estimate fileA fileB\n");
        return 2;
    }
    try {
        inputFile fileA = openInput(argv[1]);
        inputFile fileB = openInput(argv[2]);
        int m = 0;
        int n = 0;
        const auto admit = [](int64_t) {};
        const sequenceBuffer A = readFile(fileA, &m, admit);
        const sequenceBuffer B = readFile(fileB, &n, admit);
        std::printf("%lld\n", static_cast<long long>(peakMemoryEstimate(A.get(), B.get(), m, n)));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "memory_estimate: %s\n", error.what());
        return 2;
    }
}
