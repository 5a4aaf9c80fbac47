// What the public functions spend beside their results: the system calls and threads of a call,
// counted by interposing munmap and pthread_create (this executable defines both, so the
// library's calls land here and go on to the C library's), and the dense gap-limited distance
// with an alpha beyond the lengths, which must give what one at the lengths gives.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <random>
#include <vector>

#include "api/apiReference.h"
#include "tindel/tindel.h"

namespace {

std::atomic<int> munmapCalls{0};
std::atomic<int> threadsStarted{0};

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int munmap(void* address, size_t length) noexcept {
    using Real = int (*)(void*, size_t);
    static const Real real = next<Real>("munmap");
    ++munmapCalls;
    return real(address, length);
}

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*start)(void*), void* argument) noexcept {
    using Real = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const Real real = next<Real>("pthread_create");
    ++threadsStarted;
    return real(thread, attributes, start, argument);
}

namespace {

using tindel::Method;
using tindel::Sequence;

Bytes randomBytes(std::mt19937& random, int length, int symbols) {
    Bytes bytes(static_cast<std::size_t>(length));
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(60 + random() % symbols);
    return bytes;
}

template <typename Call>
int munmapsOf(Call call) {
    const int before = munmapCalls;
    call();
    return munmapCalls - before;
}

template <typename Call>
int threadsOf(Call call) {
    const int before = threadsStarted;
    call();
    return threadsStarted - before;
}

// The 513 lists of all transpositions share one mapping, returned in one call, not one per list.
TEST(SlowPaths, ListsOfAllTranspositionsAreReleasedInOneCall) {
    std::mt19937 random(9);
    const Bytes a = randomBytes(random, 40, 12), b = randomBytes(random, 60, 12);
    const struct {
        const char* name;
        void (*call)(const Bytes&, const Bytes&);
    } calls[] = {
        {"sparse", [](const Bytes& x, const Bytes& y) {
             tindel::transpositionInvariantDistance(x, y, Method::sparse);
         }},
        {"sparseFast", [](const Bytes& x, const Bytes& y) {
             tindel::transpositionInvariantDistance(x, y, Method::sparseFast);
         }},
        {"search sparse",
         [](const Bytes& x, const Bytes& y) { tindel::searchOccurrences(x, y, 5, Method::sparse); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.name);
        EXPECT_EQ(munmapsOf([&] { call.call(a, b); }), 1);
    }
    // Results as before.
    EXPECT_EQ(tindel::transpositionInvariantDistance(a, b, Method::sparse).distance,
              expectedInvariant(a, b).distance);
}

// Threads only for work that can be shared: none for one pair, at most one per pair beyond the
// calling thread, whatever the workers asked for.
TEST(SlowPaths, RankingStartsNoMoreThreadsThanPairs) {
    const Bytes query{60, 62, 64}, one{61, 63, 65}, two{60, 64}, three{70, 71, 72, 73};
    const std::vector<Sequence> single{one}, choices{one, two, three};
    const std::vector<Sequence> queries{query};
    tindel::RankOptions options;
    options.workers = 8;
    const struct {
        const char* name;
        int most;
        std::function<void()> call;
    } cases[] = {
        {"cdist 1 x 1, every core", 0,
         [&] { tindel::cdist(queries, single, tindel::Measure::global); }},
        {"cdist 1 x 1, 8 workers", 0,
         [&] { tindel::cdist(queries, single, tindel::Measure::local, 0, 8); }},
        {"extract of 1, every core", 0,
         [&] {
             tindel::RankOptions all;
             tindel::extract(query, single, all);
         }},
        {"cdist 1 x 3, 8 workers", 2,
         [&] { tindel::cdist(queries, choices, tindel::Measure::global, 0, 8); }},
        {"cdist 3 x 1, 8 workers", 2,
         [&] { tindel::cdist(choices, single, tindel::Measure::global, 0, 8); }},
        {"extract of 3, 8 workers", 2, [&] { tindel::extract(query, choices, options); }},
        {"cdist of nothing", 0,
         [&] { tindel::cdist(queries, std::vector<Sequence>{}, tindel::Measure::global); }},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_LE(threadsOf(each.call), each.most);
    }
    // Shared or not, the same scores.
    const auto scores = tindel::cdist(choices, single, tindel::Measure::global, 0, 8);
    ASSERT_EQ(scores.size(), 3u);
    for (std::size_t q = 0; q < choices.size(); ++q)
        EXPECT_EQ(scores[q].distance,
                  tindel::transpositionInvariantDistance(choices[q], one).distance);
}

// No gap can be longer than the sequences: every alpha from the longer length up gives the same
// distance, by both methods, which is then the plain indel distance (every alignment keeps
// within it).
TEST(SlowPaths, DenseGapLimitedTakesAnAlphaBeyondTheLengthsAsTheLength) {
    std::mt19937 random(11);
    for (int round = 0; round < 60; ++round) {
        const int symbols = 1 + round % 6;
        const Bytes a = randomBytes(random, static_cast<int>(random() % 40), symbols);
        const Bytes b = randomBytes(random, static_cast<int>(random() % 40), symbols);
        const int longer = static_cast<int>(std::max(a.size(), b.size()));
        SCOPED_TRACE("round " + std::to_string(round));
        const auto expected = expectedGapLimited(a, b, longer);
        ASSERT_EQ(expected, tindel::indelDistance(a, b, Method::dense));
        for (const int alpha : {longer - 1, longer, longer + 1, 1 << 20, INT_MAX}) {
            SCOPED_TRACE("alpha " + std::to_string(alpha));
            EXPECT_EQ(tindel::gapLimitedDistance(a, b, alpha, Method::dense),
                      expectedGapLimited(a, b, alpha));
            EXPECT_EQ(tindel::gapLimitedDistance(a, b, alpha, Method::sparse),
                      tindel::gapLimitedDistance(a, b, alpha, Method::dense));
        }
    }
    // One repeated symbol, every pair a match: the case whose windows were widest.
    const Bytes a(700, 60), b(300, 60);
    EXPECT_EQ(tindel::gapLimitedDistance(a, b, INT_MAX, Method::dense), 400);
    EXPECT_EQ(tindel::gapLimitedDistance(a, b, 700, Method::dense), 400);
}

// A call whose table or lists would outgrow the machine is refused before it allocates them,
// with a std::bad_alloc that says how much it would need.
TEST(SlowPaths, ACallBeyondTheMachinesMemoryIsRefusedSayingHowMuch) {
    const Bytes a(300000, 60), b(1000000, 60);
    for (const Method method : {Method::dense, Method::sparse, Method::sparseFast}) {
        SCOPED_TRACE(static_cast<int>(method));
        try {
            tindel::transpositionInvariantDistance(a, b, method);
            ADD_FAILURE() << "not refused";
        } catch (const std::bad_alloc& error) {
            EXPECT_NE(std::string(error.what()).find(
                          "tindel::transpositionInvariantDistance: the call needs about "),
                      std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(tindel::transpositionInvariantDistance(Bytes(3000, 60), Bytes(1000, 62)).distance,
              2000);
}

}  // namespace
