// The two approximate searches over all transpositions, as the program runs them, on random byte
// sequences of equal length over 4, 16, 64 and 256 symbols. k = |A| - 1, the largest k at which
// the two searches agree; with it every matched pair marks an interval, the most marking work.
// The sparse search reports ns per match entry (all m * n pairs), the dense one ns per table
// cell (m * n per computed transposition, and once for a single transposition).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "benchInputs.h"
#include "matches/allTranspositionLists.h"
#include "search/denseSearch.h"
#include "search/occurrences.h"
#include "transpositions/searchOverTranspositions.h"

using namespace tindel::detail;

namespace {

// The lists of all transpositions, a distance table and the two mark arrays; k = m - 1.
struct Inputs : AllTranspositions {
    int k;
    std::vector<int> openMarks, closeMarks;
    Inputs(int length, int alphabet)
        : AllTranspositions(length, alphabet), k(length - 1), openMarks(length + 1),
          closeMarks(length + 1) {}
};

// One search line of the report as the program runs it: a fresh occurrence list and search(list)
// (clearing the marks, every transposition with a match, the sweep); the list is released
// outside the timing. Reports the time per item and the occurrences found.
template <typename Search>
void searchLine(benchmark::State& state, const Inputs& in, const char* itemName, double items,
                Search search) {
    int found = 0;
    for (auto _ : state) {
        occList* list = createOcclist();
        found = search(list);
        state.PauseTiming();
        emptyOcclist(list);
        state.ResumeTiming();
    }
    perItemCounter(state, itemName, items);
    state.counters["occurrences"] = found;
    state.counters["transpositions"] = in.computed;
}

void BM_sparseSearchOverTranspositions(benchmark::State& state) {
    Inputs& in = keptInputs<Inputs>(state);
    searchLine(state, in, "per_entry", static_cast<double>(in.m) * in.n, [&](occList* list) {
        return sparseSearchOverTranspositions(in.m, in.n, in.k, in.Mt.data(), in.openMarks.data(),
                                              in.closeMarks.data(), list);
    });
}

void BM_denseSearchOverTranspositions(benchmark::State& state) {
    Inputs& in = keptInputs<Inputs>(state);
    const double cells = static_cast<double>(in.m) * in.n * in.computed;
    searchLine(state, in, "per_cell", cells, [&](occList* list) {
        return denseSearchOverTranspositions(in.A.data(), in.B.data(), in.m, in.n, in.k,
                                             in.table.rows(), matchingOf(in.Mt.data()),
                                             in.openMarks.data(), in.closeMarks.data(), list);
    });
}

// One table of searchDP, t = 0, without the sweep: the per-cell cost at every size.
void BM_searchDP(benchmark::State& state) {
    Inputs& in = keptInputs<Inputs>(state);
    for (auto _ : state) {
        searchDP(in.A.data(), in.B.data(), in.m, in.n, in.k, in.table.rows(), 0,
                 in.openMarks.data(), in.closeMarks.data());
        benchmark::ClobberMemory();
    }
    perItemCounter(state, "per_cell", static_cast<double>(in.m) * in.n);
}

void sizesAndAlphabets(benchmark::internal::Benchmark* b, std::vector<int64_t> lengths) {
    b->ArgNames({"length", "symbols"});
    for (int64_t length : lengths)
        for (int64_t symbols : {4, 16, 64, 256}) b->Args({length, symbols});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_sparseSearchOverTranspositions)->Apply([](benchmark::internal::Benchmark* b) {
    sizesAndAlphabets(b, {1000, 2000, 4000, 8000});
});
// The dense loop costs up to 511 tables per run, so it is timed on the two smaller sizes; the
// single table covers the larger ones.
BENCHMARK(BM_denseSearchOverTranspositions)->Apply([](benchmark::internal::Benchmark* b) {
    sizesAndAlphabets(b, {1000, 2000});
});
BENCHMARK(BM_searchDP)->Apply([](benchmark::internal::Benchmark* b) {
    sizesAndAlphabets(b, {1000, 2000, 4000, 8000});
});

}  // namespace

BENCHMARK_MAIN();
