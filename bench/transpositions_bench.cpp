// The match lists of all transpositions and the distance loops over them, as the program runs
// them, on random byte sequences of equal length over 4, 16, 64 and 256 symbols. The build and
// the sparse sweeps report ns per match entry (all m * n pairs), the dense loop ns per table cell
// (m * n per computed transposition). Beside the build, a plain sequential write of m * n
// 16-byte records gives the yardstick it is measured against.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "benchInputs.h"
#include "matches/allTranspositionLists.h"
#include "transpositions/leastOverTranspositions.h"

using namespace tindel::detail;

namespace {

// The lists of all transpositions and a distance table; one loop over the computed slots handles
// every pair and each terminal.
struct Inputs : AllTranspositions {
    using AllTranspositions::AllTranspositions;
    double entries() const { return static_cast<double>(m) * n + computed; }
};

void BM_preProcessAllTranspositions(benchmark::State& state) {
    const Sequences in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    std::vector<matchList> Mt(transpositionSlots);
    for (auto _ : state) {
        preProcessAllTranspositions(in.A.data(), in.B.data(), in.m, in.n, Mt.data());
        benchmark::ClobberMemory();
        state.PauseTiming();
        tindel::detail::releaseMatchLists(Mt.data(), tindel::detail::transpositionSlots);
        state.ResumeTiming();
    }
    perItemCounter(state, "per_entry", static_cast<double>(in.m) * in.n);
}

// The yardstick: m * n records of the size of a list entry, written front to back into fresh
// storage (as the build gets it) or into storage written once before (pure write bandwidth).
struct record {
    int posA;
    int posB;
    record* next;
};
static_assert(sizeof(record) == 16, "a record has the size of a match entry");

void writeRecords(record* records, int m, int n) {
    record* out = records;
    for (int j = 1; j <= n; ++j)
        for (int p = m; p >= 1; --p) {
            out->posA = p;
            out->posB = j;
            out->next = out + 1;
            ++out;
        }
    benchmark::DoNotOptimize(records);
    benchmark::ClobberMemory();
}

void BM_sequentialWriteFresh(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const size_t count = static_cast<size_t>(length) * length;
    for (auto _ : state) {
        record* records = new record[count];
        writeRecords(records, length, length);
        state.PauseTiming();
        delete[] records;
        state.ResumeTiming();
    }
    perItemCounter(state, "per_entry", static_cast<double>(count));
}

void BM_sequentialWriteReused(benchmark::State& state) {
    const int length = static_cast<int>(state.range(0));
    const size_t count = static_cast<size_t>(length) * length;
    std::unique_ptr<record[]> records(new record[count]);
    writeRecords(records.get(), length, length);
    for (auto _ : state) writeRecords(records.get(), length, length);
    perItemCounter(state, "per_entry", static_cast<double>(count));
}

// Each d_ID^t line of the report, as the program computes it.
void BM_sparseFastOverTranspositions(benchmark::State& state) {
    Inputs& in = keptInputs<Inputs>(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(sparseFastOverTranspositions(in.m, in.n, in.Mt.data()));
    perItemCounter(state, "per_entry", in.entries());
}

void BM_sparseOverTranspositions(benchmark::State& state) {
    Inputs& in = keptInputs<Inputs>(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(sparseOverTranspositions(in.m, in.n, in.Mt.data()));
    perItemCounter(state, "per_entry", in.entries());
}

void BM_denseOverTranspositions(benchmark::State& state) {
    Inputs& in = keptInputs<Inputs>(state);
    for (auto _ : state)
        benchmark::DoNotOptimize(denseOverTranspositions(in.A.data(), in.B.data(), in.m, in.n,
                                                         in.table.rows(), matchingOf(in.Mt.data())));
    perItemCounter(state, "per_cell", static_cast<double>(in.m) * in.n * in.computed);
}

void sizesAndAlphabets(benchmark::internal::Benchmark* b, std::vector<int64_t> lengths) {
    b->ArgNames({"length", "symbols"});
    for (int64_t length : lengths)
        for (int64_t symbols : {4, 16, 64, 256}) b->Args({length, symbols});
    b->Unit(benchmark::kMillisecond);
}

void allSizes(benchmark::internal::Benchmark* b) { sizesAndAlphabets(b, {1000, 2000, 4000, 8000}); }

BENCHMARK(BM_preProcessAllTranspositions)->Apply(allSizes);
BENCHMARK(BM_sequentialWriteFresh)
    ->ArgName("length")
    ->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sequentialWriteReused)
    ->ArgName("length")
    ->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sparseFastOverTranspositions)->Apply(allSizes);
BENCHMARK(BM_sparseOverTranspositions)->Apply(allSizes);
// Up to 511 tables per loop: timed on the two smaller sizes only.
BENCHMARK(BM_denseOverTranspositions)->Apply([](benchmark::internal::Benchmark* b) {
    sizesAndAlphabets(b, {1000, 2000});
});

}  // namespace

BENCHMARK_MAIN();
