// The five global distances on random byte sequences of equal length over 4, 16 and 64 symbols.
// Dense computations report the time per table cell (m * n), sparse ones the time per match
// entry (terminal included), in ns; the dense gap-limited
// table, whose cost grows with entries times the window, reports both.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "benchInputs.h"
#include "distance/denseGapLimited.h"
#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "distance/sparseGapLimited.h"
#include "matches/matchList.h"

using namespace tindel::detail;

namespace {

// The sequences with their match list of transposition 0, the position index and a distance
// table of m + 2 rows, all released on destruction.
struct Inputs : Sequences {
    matchList list;
    integerList Sigma[256];
    int64_t entries;  // match entries of the list after the origin, the terminal included
    distanceTable table;

    Inputs(int length, int alphabet)
        : Sequences(length, alphabet), table(length + 2, length + 2) {
        entries = preProcess(A.data(), B.data(), m, n, &list, Sigma, 0);
    }
    ~Inputs() {
        releaseMatchList(&list);
        releasePositionIndex(Sigma);
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
};

void perCell(benchmark::State& state, const Inputs& in) {
    perItemCounter(state, "per_cell", static_cast<double>(in.m) * in.n);
}
void perEntry(benchmark::State& state, const Inputs& in) {
    perItemCounter(state, "per_entry", static_cast<double>(in.entries));
}

void BM_processDP(benchmark::State& state) {
    Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            processDP(in.A.data(), in.B.data(), in.m, in.n, in.table.rows(), 0));
    perCell(state, in);
}

void BM_processSparse(benchmark::State& state) {
    Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(processSparse(in.m, in.n, &in.list));
    perEntry(state, in);
}

void BM_processSparseFast(benchmark::State& state) {
    Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(processSparseFast(in.m, in.n, &in.list));
    perEntry(state, in);
}

void BM_processDPAlpha(benchmark::State& state) {
    Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int alpha = static_cast<int>(state.range(2));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            processDPAlpha(in.m, in.n, &in.list, in.table.rows(), alpha));
    perCell(state, in);
    perEntry(state, in);
}

void BM_processSparseAlpha(benchmark::State& state) {
    Inputs in(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int alpha = static_cast<int>(state.range(2));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            processSparseAlpha(in.B.data(), in.m, in.n, &in.list, in.Sigma, alpha));
    perEntry(state, in);
}

const std::vector<int64_t> lengths{1000, 2000, 4000, 8000};
const std::vector<int64_t> alphabets{4, 16, 64};
const std::vector<int64_t> alphas{3, 20};

}  // namespace

// The (length, symbols) names are their arguments: BM_x/length/symbols[/alpha].
BENCHMARK(BM_processDP)->ArgsProduct({lengths, alphabets})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_processSparse)->ArgsProduct({lengths, alphabets})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_processSparseFast)->ArgsProduct({lengths, alphabets})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_processDPAlpha)
    ->ArgsProduct({lengths, alphabets, alphas})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_processSparseAlpha)
    ->ArgsProduct({lengths, alphabets, alphas})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
