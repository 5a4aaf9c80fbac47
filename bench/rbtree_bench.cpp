// Range-minimum tree: insertion, range queries and removal with keys in the order of the sweeps
// (increasing posB, decreasing posA within one posB), reported in ns per operation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "rbtree/redBlackTree.h"

using namespace tindel::detail;

namespace {

// Matches per column are about m / 16, as for two sequences over 16 equally frequent symbols.
const int symbols = 16;

struct SweepKeys {
    int m = 0;
    std::vector<keyType> keys;
    std::vector<int> values;
};

// About count keys: n columns of count / n distinct posA each, drawn from 1..m, in sweep order.
SweepKeys sweepKeys(int count) {
    SweepKeys s;
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count) * symbols)));
    s.m = side;
    const int perColumn = std::max(1, count / side);
    std::mt19937 rng(20240611);
    std::vector<int> rows(side);
    std::iota(rows.begin(), rows.end(), 1);
    std::vector<int> column;
    for (int posB = 1; static_cast<int>(s.keys.size()) < count; ++posB) {
        column.clear();
        std::sample(rows.begin(), rows.end(), std::back_inserter(column), perColumn, rng);
        std::sort(column.begin(), column.end(), [](int a, int b) { return a > b; });
        for (int posA : column) {
            if (static_cast<int>(s.keys.size()) == count) break;
            s.keys.push_back({posA, posB});
            // Chain values as a sweep makes them: -2 per matched pair, deeper further on.
            s.values.push_back(-2 * std::uniform_int_distribution<int>(1, posB < posA ? posB : posA)(rng));
        }
    }
    return s;
}

void fill(redBlackTree& tree, const SweepKeys& s) {
    for (size_t i = 0; i < s.keys.size(); ++i) {
        recType rec{s.values[i], INT_MAX, INT_MAX};
        tree.insertNode(s.keys[i], &rec);
    }
}

// Time per operation, shown with its unit (ns, us) by the reporter.
benchmark::Counter perOp(double operations) {
    return benchmark::Counter(operations, benchmark::Counter::kIsIterationInvariantRate |
                                              benchmark::Counter::kInvert);
}

// The whole life of a sweep's tree: creation, the insertions, makeEmpty and destruction.
void BM_Insert(benchmark::State& state) {
    const SweepKeys s = sweepKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        redBlackTree tree;
        fill(tree, s);
        benchmark::DoNotOptimize(tree.root);
        tree.makeEmpty();
    }
    state.counters["per_op"] = perOp(static_cast<double>(s.keys.size()));
}

// The query of the distance sweep: every key with posA below p.
void BM_RangeMinPrefix(benchmark::State& state) {
    const SweepKeys s = sweepKeys(static_cast<int>(state.range(0)));
    redBlackTree tree;
    fill(tree, s);
    long long sum = 0;
    for (auto _ : state)
        for (const keyType key : s.keys) sum += tree.rangeMin({0, 0}, {key.posA - 1, INT_MAX});
    benchmark::DoNotOptimize(sum);
    state.counters["per_op"] = perOp(static_cast<double>(s.keys.size()));
    tree.makeEmpty();
}

// The query of the gap-limited sweep with alpha = 8: posA from p - 9 to p - 1.
void BM_RangeMinWindow(benchmark::State& state) {
    const SweepKeys s = sweepKeys(static_cast<int>(state.range(0)));
    redBlackTree tree;
    fill(tree, s);
    long long sum = 0;
    for (auto _ : state)
        for (const keyType key : s.keys) sum += tree.rangeMin({key.posA - 9, 0}, {key.posA - 1, INT_MAX});
    benchmark::DoNotOptimize(sum);
    state.counters["per_op"] = perOp(static_cast<double>(s.keys.size()));
    tree.makeEmpty();
}

// Removal of every key, column by column as the gap-limited sweep removes them; the filling is
// not timed.
void BM_Delete(benchmark::State& state) {
    const SweepKeys s = sweepKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        redBlackTree tree;
        fill(tree, s);
        state.ResumeTiming();
        for (const keyType key : s.keys) tree.deleteNode(key);
        benchmark::DoNotOptimize(tree.root);
        state.PauseTiming();
        tree.makeEmpty();
        state.ResumeTiming();
    }
    state.counters["per_op"] = perOp(static_cast<double>(s.keys.size()));
}

// One step of the distance sweep per key: the prefix query and the insertion of its result.
void BM_SweepStep(benchmark::State& state) {
    const SweepKeys s = sweepKeys(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        redBlackTree tree;
        recType origin{0, INT_MAX, INT_MAX};
        tree.insertNode({0, 0}, &origin);
        for (const keyType key : s.keys) {
            const int v = tree.rangeMin({0, 0}, {key.posA - 1, INT_MAX});
            recType rec{v - 2, INT_MAX, INT_MAX};
            tree.insertNode(key, &rec);
        }
        benchmark::DoNotOptimize(tree.root);
        tree.makeEmpty();
    }
    state.counters["per_op"] = perOp(static_cast<double>(s.keys.size()));
}

}  // namespace

BENCHMARK(BM_Insert)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangeMinPrefix)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RangeMinWindow)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Delete)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SweepStep)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
