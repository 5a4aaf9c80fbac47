// Alignments of random byte sequences of equal length over 4 and 64 symbols, in ns per table
// cell (m * n): the global alignment under one transposition (the divide and conquer sweeps
// about twice the table), and the local alignment over every transposition at the lengths of
// melodies.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "tindel/tindel.h"
#include "benchInputs.h"

using namespace tindel::detail;

namespace {

struct Pair {
    std::vector<std::uint8_t> a, b;
};

Pair randomPair(std::size_t length, int alphabet) {
    std::mt19937 random(977);
    std::uniform_int_distribution<int> symbol(0, alphabet - 1);
    Pair pair{std::vector<std::uint8_t>(length), std::vector<std::uint8_t>(length)};
    for (auto& c : pair.a) c = static_cast<std::uint8_t>(symbol(random));
    for (auto& c : pair.b) c = static_cast<std::uint8_t>(symbol(random));
    return pair;
}

void BM_alignGivenTransposition(benchmark::State& state) {
    const Pair p = randomPair(state.range(0), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(tindel::align(p.a, p.b, 0));
    perItemCounter(state, "cell", static_cast<double>(p.a.size()) * p.b.size());
}
BENCHMARK(BM_alignGivenTransposition)
    ->ArgsProduct({{1000, 10000, 30000}, {4, 64}})
    ->Unit(benchmark::kMillisecond);

void BM_alignLocal(benchmark::State& state) {
    const Pair p = randomPair(state.range(0), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(tindel::alignLocal(p.a, p.b));
    perItemCounter(state, "cell", static_cast<double>(p.a.size()) * p.b.size());
}
BENCHMARK(BM_alignLocal)->ArgsProduct({{100, 600}, {4, 64}})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
