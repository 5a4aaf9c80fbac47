// Several threads call every public function with every method at once, each on pairs of its
// own and all on one shared pair; every answer must equal the one computed alone beforehand.
// Built in the sanitizer build and, compiled again with the whole library, under
// ThreadSanitizer, which reports any write that two calls share.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "tindel/tindel.h"

namespace {

using tindel::Method;
using Bytes = std::vector<std::uint8_t>;

const Method everyMethod[] = {Method::dense, Method::sparse, Method::sparseFast,
                              Method::bitParallel};
const Method denseAndSparse[] = {Method::dense, Method::sparse};

// A pair with the answers each function gave for it alone.
struct Job {
    Bytes a, b;
    int indel = 0;
    tindel::TranspositionResult invariant{};
    std::optional<int> gapLimited;
    std::vector<tindel::Occurrence> occurrences[2];  // dense, sparse

    Job(std::mt19937& random, int length) {
        std::uniform_int_distribution<int> symbol(60, 71);
        for (int i = 0; i < length; ++i) a.push_back(static_cast<std::uint8_t>(symbol(random)));
        for (int i = 0; i < length + 40; ++i)
            b.push_back(static_cast<std::uint8_t>(symbol(random)));
        indel = tindel::indelDistance(a, b, Method::dense);
        invariant = tindel::transpositionInvariantDistance(a, b, Method::dense);
        gapLimited = tindel::gapLimitedDistance(a, b, 8, Method::dense);
        for (int i = 0; i < 2; ++i)
            occurrences[i] = tindel::searchOccurrences(a, b, length / 3, denseAndSparse[i]);
    }
};

bool same(const std::vector<tindel::Occurrence>& x, const std::vector<tindel::Occurrence>& y) {
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
        if (x[i].end != y[i].end || x[i].transposition != y[i].transposition ||
            x[i].distance != y[i].distance)
            return false;
    return true;
}

// Every function with every method on job; the number of answers that differ from the job's.
int mismatches(const Job& job) {
    int wrong = 0;
    for (Method method : everyMethod) {
        wrong += tindel::indelDistance(job.a, job.b, method) != job.indel;
        const auto got = tindel::transpositionInvariantDistance(job.a, job.b, method);
        wrong += got.distance != job.invariant.distance ||
                 got.transposition != job.invariant.transposition;
    }
    for (int i = 0; i < 2; ++i) {
        wrong += tindel::gapLimitedDistance(job.a, job.b, 8, denseAndSparse[i]) != job.gapLimited;
        wrong += !same(tindel::searchOccurrences(job.a, job.b, static_cast<int>(job.a.size()) / 3,
                                                 denseAndSparse[i]),
                       job.occurrences[i]);
    }
    return wrong;
}

TEST(Threads, CallsAtOnceGiveTheAnswersOfCallsAlone) {
    constexpr int threads = 8;
    std::mt19937 random(77);
    const Job shared(random, 90);
    std::vector<std::vector<Job>> own(threads);
    for (auto& jobs : own)
        for (int length : {40, 70, 120}) jobs.emplace_back(random, length);

    std::vector<int> wrong(threads, 0);
    std::latch start(threads);
    std::vector<std::thread> workers;
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            start.arrive_and_wait();  // all begin together, so that the calls overlap
            for (int round = 0; round < 2; ++round) {
                for (const Job& job : own[w]) wrong[w] += mismatches(job);
                wrong[w] += mismatches(shared);
            }
        });
    for (std::thread& worker : workers) worker.join();
    for (int w = 0; w < threads; ++w) EXPECT_EQ(wrong[w], 0) << "thread " << w;
}

}  // namespace
