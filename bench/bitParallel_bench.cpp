// The bit-parallel LCS on random byte sequences of equal length over 4, 64 and 256 symbols: one
// transposition reports ns per 64-bit word step (ceil(m / 64) words for each of the n columns),
// the best over all transpositions ns per table cell (m * n) beside the time per call, with the
// plain loop over every transposition with a matched pair as the yardstick of the pruning.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "benchInputs.h"
#include "distance/bitParallel.h"

using namespace tindel::detail;

namespace {

// The sequences (0-based views of the buffers) with the masks of A.
struct Inputs : Sequences {
    const std::uint8_t* a;
    const std::uint8_t* b;
    bitMasks masks;

    Inputs(int length, int alphabet)
        : Sequences(length, alphabet), a(A.data() + 1), b(B.data() + 1),
          masks(makeBitMasks(a, static_cast<std::size_t>(m))) {}
};

void BM_bitParallelLcs(benchmark::State& state) {
    const Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bitParallelLcs(in.masks, in.b, static_cast<std::size_t>(in.n), 0));
    // At t = 0 every column's symbol is in range, so every column steps over all words.
    perItemCounter(state, "per_word_step", static_cast<double>(in.masks.words) * in.n);
}

void BM_makeBitMasks(benchmark::State& state) {
    const Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(makeBitMasks(in.a, static_cast<std::size_t>(in.m)));
    perItemCounter(state, "per_symbol", in.m);
}

void BM_bitParallelBest(benchmark::State& state) {
    const Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto m = static_cast<std::size_t>(in.m), n = static_cast<std::size_t>(in.n);
    bestTransposition best{};
    for (auto _ : state) {
        best = bitParallelBest(in.a, m, in.b, n);
        benchmark::DoNotOptimize(best);
    }
    perItemCounter(state, "per_cell", static_cast<double>(in.m) * in.n);
    state.counters["d_ID^t"] = static_cast<double>(m + n - 2 * best.lcs);
    state.counters["t"] = best.transposition;
}

// The yardstick: LCS(A + t, B) for every t with a matched pair, masks built once, no pruning.
void BM_everyTransposition(benchmark::State& state) {
    const Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const auto m = static_cast<std::size_t>(in.m), n = static_cast<std::size_t>(in.n);
    const symbolHistogram histogramB = histogramOf(in.b, n);
    const std::vector<int> matched = transpositionsWithMatches(histogramBoundsOf(
        listSymbols(countSymbols(in.a, m)), histogramB.counts, histogramB.lowest,
        histogramB.highest));
    std::size_t most = 0;
    for (auto _ : state) {
        const bitMasks masks = makeBitMasks(in.a, m);
        most = 0;
        for (const int t : matched) {
            const std::size_t lcs = bitParallelLcs(masks, in.b, n, t);
            if (lcs > most) most = lcs;
        }
        benchmark::DoNotOptimize(most);
    }
    perItemCounter(state, "per_cell", static_cast<double>(in.m) * in.n);
    state.counters["d_ID^t"] = static_cast<double>(m + n - 2 * most);
    state.counters["transpositions"] = static_cast<double>(matched.size());
}

void lengthsAndAlphabets(benchmark::internal::Benchmark* b, std::vector<int64_t> lengths) {
    b->ArgNames({"length", "symbols"});
    for (int64_t length : lengths)
        for (int64_t symbols : {4, 64, 256}) b->Args({length, symbols});
}

}  // namespace

BENCHMARK(BM_bitParallelLcs)->Apply([](benchmark::internal::Benchmark* b) {
    lengthsAndAlphabets(b, {64, 256, 1000, 3000, 8000});
    b->Unit(benchmark::kMicrosecond);
});
BENCHMARK(BM_makeBitMasks)->Apply([](benchmark::internal::Benchmark* b) {
    lengthsAndAlphabets(b, {64, 3000});
    b->Unit(benchmark::kMicrosecond);
});
BENCHMARK(BM_bitParallelBest)->Apply([](benchmark::internal::Benchmark* b) {
    lengthsAndAlphabets(b, {64, 1000, 3000, 8000});
    b->Unit(benchmark::kMillisecond);
});
BENCHMARK(BM_everyTransposition)->Apply([](benchmark::internal::Benchmark* b) {
    lengthsAndAlphabets(b, {64, 1000, 3000});
    b->Unit(benchmark::kMillisecond);
});

BENCHMARK_MAIN();
