// Ranking a collection of 10,000 melodies of 30 to 600 notes against one query of 200 notes,
// the best 10 kept: pairs per second on one thread and on every core, with the pruning by the
// symbol histograms and without, for each measure. The melodies are random walks over two
// octaves from a fixed seed, with 20 variants of the query (transposed, notes changed and
// dropped) among them, as a real collection holds relatives of a tune. The machine's load
// average at the start goes into the context: on a shared machine, compare ratios within a run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "ranking/ranking.h"

using namespace tindel::detail;

namespace {

using Melody = std::vector<std::uint8_t>;

Melody randomWalk(std::mt19937& random, std::size_t length) {
    std::uniform_int_distribution<int> step(-4, 4);
    Melody melody(length);
    int pitch = 60 + static_cast<int>(random() % 12);
    for (std::uint8_t& note : melody) {
        pitch += step(random);
        if (pitch < 48 || pitch > 84) pitch = 66;
        note = static_cast<std::uint8_t>(pitch);
    }
    return melody;
}

struct Collection {
    Melody query;
    std::vector<Melody> melodies;
    std::vector<tindel::Sequence> views;
};

const Collection& collection() {
    static const Collection kept = [] {
        Collection c;
        std::mt19937 random(2026);
        c.query = randomWalk(random, 200);
        std::uniform_int_distribution<std::size_t> length(30, 600);
        for (int i = 0; i < 10000; ++i) {
            if (i % 500 == 250) {
                Melody variant = c.query;
                const int shift = static_cast<int>(random() % 13) - 6;
                for (std::uint8_t& note : variant) note = static_cast<std::uint8_t>(note + shift);
                for (int edit = 0; edit < 10; ++edit) {
                    const std::size_t at = random() % variant.size();
                    if (edit % 2)
                        variant.erase(variant.begin() + static_cast<long>(at));
                    else
                        variant[at] = static_cast<std::uint8_t>(variant[at] + 1);
                }
                c.melodies.push_back(variant);
            } else {
                c.melodies.push_back(randomWalk(random, length(random)));
            }
        }
        c.views.assign(c.melodies.begin(), c.melodies.end());
        return c;
    }();
    return kept;
}

// Arguments: threads (0: every core), prune (0 or 1), measure (as in tindel::Measure).
void BM_rank(benchmark::State& state) {
    const Collection& c = collection();
    tindel::RankOptions options;
    options.workers = static_cast<int>(state.range(0));
    options.prune = state.range(1) != 0;
    options.measure = static_cast<tindel::Measure>(state.range(2));
    options.k = 20;
    options.limit = 10;
    for (auto _ : state) benchmark::DoNotOptimize(tindel::extract(c.query, c.views, options));
    state.counters["pairs_per_s"] = benchmark::Counter(
        static_cast<double>(c.views.size()), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["threads"] = tindel::workerCount(options.workers);
    state.SetLabel(std::string(tindel::measureName(options.measure)));
}

void arguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"threads", "prune", "measure"})->UseRealTime()->Unit(benchmark::kMillisecond);
    for (const int measure : {0, 1, 2, 3})
        for (const int prune : {1, 0})
            for (const int threads : {1, 2, 4, 8, 12, 0}) b->Args({threads, prune, measure});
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
