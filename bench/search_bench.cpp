// The two approximate searches over all transpositions, as the driver runs them, on random byte
// sequences of equal length over 4, 16, 64 and 256 symbols. k = |A| - 1, the largest k at which
// the two searches agree; with it every matched pair marks an interval, the most marking work.
// The sparse search reports ns per match entry (all m * n pairs), the dense one ns per table
// cell (m * n per computed transposition, and once for a single transposition).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "matches/allTranspositions.h"
#include "search/denseSearch.h"
#include "search/occurrences.h"
#include "search/sparseSearch.h"

namespace {

// Sequences of `length` symbols from 0..symbols-1, their 513 lists, a distance table of
// length + 2 rows and the two mark arrays, all released on destruction.
struct Inputs {
    int m, n, k, symbols;
    std::vector<unsigned char> A, B;
    std::vector<matchList> Mt;
    int computed = 0;  // slots that hold a match
    std::vector<int> cells;
    std::vector<int*> rows;
    std::vector<int> openMarks, closeMarks;

    Inputs(int length, int alphabet)
        : m(length), n(length), k(length - 1), symbols(alphabet), A(length + 2, 0), B(length + 2, 0),
          Mt(transpositionSlots), cells(static_cast<size_t>(length + 2) * (length + 2)),
          rows(length + 2), openMarks(length + 1), closeMarks(length + 1) {
        std::mt19937 random(977);
        std::uniform_int_distribution<int> symbol(0, alphabet - 1);
        for (int i = 1; i <= m; ++i) A[i] = static_cast<unsigned char>(symbol(random));
        for (int j = 1; j <= n; ++j) B[j] = static_cast<unsigned char>(symbol(random));
        preProcessAllTranspositions(A.data(), B.data(), m, n, Mt.data());
        for (const matchList& list : Mt) computed += holdsMatch(&list);
        for (int r = 0; r < m + 2; ++r) rows[r] = cells.data() + static_cast<size_t>(r) * (n + 2);
    }
    ~Inputs() {
        for (matchList& list : Mt) releaseMatchList(&list);
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    void clearMarks() {
        for (int j = 1; j <= n; ++j) openMarks[j] = closeMarks[j] = 0;
    }
};

// The 513 lists of 8,000-byte inputs take 1 GB and a second to build, and the framework calls a
// benchmark several times while it settles the iteration count, so the last inputs are kept.
Inputs& inputsFor(int length, int symbols) {
    static std::unique_ptr<Inputs> kept;
    if (!kept || kept->m != length || kept->symbols != symbols) {
        kept.reset();  // the old inputs go before the new ones are built
        kept.reset(new Inputs(length, symbols));
    }
    return *kept;
}

const benchmark::Counter::Flags perItem =
    benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;

void perItemCounter(benchmark::State& state, const char* name, double items) {
    state.counters[name] = benchmark::Counter(1e-9 * items, perItem);
}

void BM_searchOccurrencesAllTranspositions(benchmark::State& state) {
    Inputs& in = inputsFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int found = 0;
    for (auto _ : state) {
        occList* list = createOcclist();
        in.clearMarks();
        for (int i = 0; i < transpositionSlots; ++i)
            if (holdsMatch(&in.Mt[i]))
                searchOccurrences(in.m, in.n, in.k, i - 256, &in.Mt[i], in.openMarks.data(),
                                  in.closeMarks.data());
        found = reportOccurrences(in.n, in.openMarks.data(), in.closeMarks.data(), list);
        state.PauseTiming();
        emptyOcclist(list);
        state.ResumeTiming();
    }
    perItemCounter(state, "ns_per_entry", static_cast<double>(in.m) * in.n);
    state.counters["occurrences"] = found;
    state.counters["transpositions"] = in.computed;
}

void BM_searchDPAllTranspositions(benchmark::State& state) {
    Inputs& in = inputsFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    int found = 0;
    for (auto _ : state) {
        occList* list = createOcclist();
        in.clearMarks();
        for (int i = 0; i < transpositionSlots; ++i)
            if (holdsMatch(&in.Mt[i]))
                searchDP(in.A.data(), in.B.data(), in.m, in.n, in.k, in.rows.data(), i - 256,
                         in.openMarks.data(), in.closeMarks.data());
        found = reportOccurrences(in.n, in.openMarks.data(), in.closeMarks.data(), list);
        state.PauseTiming();
        emptyOcclist(list);
        state.ResumeTiming();
    }
    perItemCounter(state, "ns_per_cell", static_cast<double>(in.m) * in.n * in.computed);
    state.counters["occurrences"] = found;
    state.counters["transpositions"] = in.computed;
}

// One table of searchDP, t = 0, without the sweep: the per-cell cost at every size.
void BM_searchDP(benchmark::State& state) {
    Inputs& in = inputsFor(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        searchDP(in.A.data(), in.B.data(), in.m, in.n, in.k, in.rows.data(), 0,
                 in.openMarks.data(), in.closeMarks.data());
        benchmark::ClobberMemory();
    }
    perItemCounter(state, "ns_per_cell", static_cast<double>(in.m) * in.n);
}

void sizesAndAlphabets(benchmark::internal::Benchmark* b, std::vector<int64_t> lengths) {
    b->ArgNames({"length", "symbols"});
    for (int64_t length : lengths)
        for (int64_t symbols : {4, 16, 64, 256}) b->Args({length, symbols});
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_searchOccurrencesAllTranspositions)->Apply([](benchmark::internal::Benchmark* b) {
    sizesAndAlphabets(b, {1000, 2000, 4000, 8000});
});
// The dense loop costs up to 511 tables per run, so it is timed on the two smaller sizes; the
// single table covers the larger ones.
BENCHMARK(BM_searchDPAllTranspositions)->Apply([](benchmark::internal::Benchmark* b) {
    sizesAndAlphabets(b, {1000, 2000});
});
BENCHMARK(BM_searchDP)->Apply([](benchmark::internal::Benchmark* b) {
    sizesAndAlphabets(b, {1000, 2000, 4000, 8000});
});

}  // namespace

BENCHMARK_MAIN();
