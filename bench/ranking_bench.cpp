// Ranking a collection of 10,000 melodies of 30 to 600 notes (random walks over three octaves
// from a fixed seed) against one query, the best 10 kept: pairs per second for each measure, on
// one thread and on every core, with pruning and without, for queries of 15, 50 and 255 notes,
// each taken once from a melody of the collection (a near copy: the passage itself is in the
// collection) and once as a random walk of its own (no near copy). Occurrences count with k = 2.
// Beside them, the local measure pruned against 100,000 melodies for random-walk queries of 20
// and 255 notes. The machine's load average at the start goes into the context: on a shared
// machine, compare ratios within one run (bench/ranking-compare runs two builds in turn).
//
// Only the public interface is used, so the same source builds against an older library.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tindel/tindel.h"

namespace {

using Melody = std::vector<std::uint8_t>;

Melody randomWalk(std::mt19937& random, std::size_t length) {
    std::uniform_int_distribution<int> step(-4, 4);
    Melody melody(length);
    int pitch = 60 + static_cast<int>(random() % 12);
    for (std::uint8_t& note : melody) {
        pitch += step(random);
        if (pitch < 42 || pitch > 78) pitch = 60;
        note = static_cast<std::uint8_t>(pitch);
    }
    return melody;
}

struct Collection {
    std::vector<Melody> melodies;
    std::vector<tindel::Sequence> views;
};

// The first `size` melodies of one fixed stream, so that the 10,000 lie within the 100,000.
Collection makeCollection(std::size_t size) {
    Collection c;
    std::mt19937 random(2026);
    std::uniform_int_distribution<std::size_t> length(30, 600);
    for (std::size_t i = 0; i < size; ++i) c.melodies.push_back(randomWalk(random, length(random)));
    c.views.assign(c.melodies.begin(), c.melodies.end());
    return c;
}

const Collection& collection(std::size_t size) {
    static const Collection small = makeCollection(10000);
    if (size == 10000) return small;
    static const Collection large = makeCollection(100000);
    return large;
}

// A near copy: the passage of `length` notes in the middle of the first melody of the
// collection at least 50 notes longer. A random walk: from a seed of its own.
Melody query(std::size_t length, bool nearCopy) {
    if (nearCopy) {
        for (const Melody& melody : collection(10000).melodies)
            if (melody.size() >= length + 50) {
                const std::size_t start = (melody.size() - length) / 2;
                return Melody(melody.begin() + static_cast<long>(start),
                              melody.begin() + static_cast<long>(start + length));
            }
    }
    std::mt19937 random(static_cast<unsigned>(7 + length));
    return randomWalk(random, length);
}

// Arguments: measure (as in tindel::Measure), prune (0 or 1), threads (0: every core), query
// length, near copy (1) or random walk (0), collection size.
void BM_rank(benchmark::State& state) {
    tindel::RankOptions options;
    options.measure = static_cast<tindel::Measure>(state.range(0));
    options.prune = state.range(1) != 0;
    options.workers = static_cast<int>(state.range(2));
    options.k = 2;
    options.limit = 10;
    const Melody q = query(static_cast<std::size_t>(state.range(3)), state.range(4) != 0);
    const Collection& c = collection(static_cast<std::size_t>(state.range(5)));
    for (auto _ : state) benchmark::DoNotOptimize(tindel::extract(q, c.views, options));
    state.counters["pairs_per_s"] = benchmark::Counter(
        static_cast<double>(c.views.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["threads"] = tindel::workerCount(options.workers);
    state.SetLabel(std::string(tindel::measureName(options.measure)) +
                   (options.prune ? " pruned" : " unpruned") +
                   (state.range(4) != 0 ? " near copy" : " random walk"));
}

void arguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"measure", "prune", "threads", "length", "copy", "items"})
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
    for (const int measure : {0, 1, 2, 3})
        for (const int prune : {1, 0})
            for (const int threads : {1, 0})
                for (const int length : {15, 50, 255})
                    for (const int copy : {1, 0})
                        b->Args({measure, prune, threads, length, copy, 10000});
    for (const int length : {20, 255}) b->Args({2, 1, 0, length, 0, 100000});
}

}  // namespace

BENCHMARK(BM_rank)->Apply(arguments);

int main(int argc, char** argv) {
    std::ifstream loadFile("/proc/loadavg");
    std::string load;
    std::getline(loadFile, load);
    benchmark::AddCustomContext("load average (1, 5, 15 min)", load);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
