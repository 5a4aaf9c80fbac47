// The computations over all transpositions, as the program runs them, against plain tables: the
// set of transpositions with a match, the three d_ID^t lines with their transposition, the two
// search lines, and the best distance at every end position.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "matches/allTranspositionLists.h"
#include "reference/indelReference.h"
#include "reference/searchReference.h"
#include "search/occurrences.h"
#include "structures/distanceTable.h"
#include "transpositions/leastOverTranspositions.h"
#include "transpositions/searchOverTranspositions.h"

using namespace tindel::detail;

namespace {

// A random pair; the symbol pools cover small alphabets at random offsets (so that transpositions
// other than 0 match) and bytes at both ends of the range.
struct Pair {
    std::vector<unsigned char> A, B;
    int m, n;
};

std::vector<unsigned char> randomSequence(std::mt19937& random, int length,
                                          const std::vector<int>& pool) {
    std::vector<unsigned char> buffer(length + 2, 0);
    std::uniform_int_distribution<size_t> pick(0, pool.size() - 1);
    for (int i = 1; i <= length; ++i) buffer[i] = static_cast<unsigned char>(pool[pick(random)]);
    return buffer;
}

std::vector<int> alphabet(std::mt19937& random, int size) {
    std::uniform_int_distribution<int> offset(0, 256 - size);
    const int first = offset(random);
    std::vector<int> pool;
    for (int c = 0; c < size; ++c) pool.push_back(first + c);
    return pool;
}

Pair randomPair(std::mt19937& random, int round) {
    std::uniform_int_distribution<int> length(1, 40);
    const std::vector<int> edges = {0, 1, 2, 253, 254, 255};
    std::vector<int> poolA, poolB;
    switch (round % 4) {
        case 0: poolA = poolB = alphabet(random, 2); break;
        case 1:
            poolA = alphabet(random, 3);
            poolB = alphabet(random, 3);
            break;
        case 2: poolA = poolB = edges; break;
        default:
            poolA = alphabet(random, 8);
            poolB = edges;
            break;
    }
    Pair pair;
    pair.m = length(random);
    pair.n = length(random);
    pair.A = randomSequence(random, pair.m, poolA);
    pair.B = randomSequence(random, pair.n, poolB);
    return pair;
}

// Number of end positions whose least distance is at most k.
int countWithin(const std::vector<leastDistance>& ends, int k) {
    int count = 0;
    for (size_t j = 1; j < ends.size(); ++j) count += ends[j].distance <= k;
    return count;
}

// The all-transposition lists of one pair, released when the test is done with them.
struct AllLists {
    std::vector<matchList> Mt;
    AllLists(const Pair& p) : Mt(transpositionSlots) {
        preProcessAllTranspositions(p.A.data(), p.B.data(), p.m, p.n, Mt.data());
    }
    ~AllLists() {
        releaseMatchLists(Mt.data(), transpositionSlots);
    }
};

// The least of each end position's reference distances over the transpositions ts, with the
// transposition reaching it: lower distance, then lower |t|, then lower t.
std::vector<leastDistance> referenceEnds(const Pair& p, const std::vector<int>& ts, bool matched) {
    std::vector<leastDistance> ends(p.n + 1, leastDistance{INT_MAX, 0});
    for (int t : ts) {
        const auto d = matched ? referenceMatchedFreeStartDistances(p.A, p.B, p.m, p.n, t)
                               : referenceFreeStartDistances(p.A, p.B, p.m, p.n, t);
        for (int j = 1; j <= p.n; ++j) {
            const leastDistance& e = ends[j];
            if (d[j] < e.distance ||
                (d[j] == e.distance && d[j] != INT_MAX &&
                 (std::abs(t) < std::abs(e.transposition) ||
                  (std::abs(t) == std::abs(e.transposition) && t < e.transposition))))
                ends[j] = {d[j], t};
        }
    }
    return ends;
}

void expectEnds(const std::vector<leastDistance>& got, const std::vector<leastDistance>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (size_t j = 1; j < got.size(); ++j) {
        EXPECT_EQ(got[j].distance, expected[j].distance) << "end " << j;
        EXPECT_EQ(got[j].transposition, expected[j].transposition) << "end " << j;
    }
}

TEST(OverTranspositions, SearchesMatchTheReference) {
    std::mt19937 random(5150);
    for (int round = 0; round < 240; ++round) {
        const Pair p = randomPair(random, round);
        SCOPED_TRACE("round " + std::to_string(round) + ", m " + std::to_string(p.m) + ", n " +
                     std::to_string(p.n));
        AllLists lists(p);
        distanceTable D(p.m + 2, p.n + 2);

        // The transpositions computed are exactly those under which a pair matches, whether read
        // off the lists or off the symbols.
        const matchingTranspositions matching = matchingOf(lists.Mt.data());
        ASSERT_EQ(matching, matchingOf(p.A.data(), p.B.data(), p.m, p.n));
        std::vector<int> computed;
        forMatchingTranspositions(matching, [&](int t) { computed.push_back(t); });
        ASSERT_EQ(computed, referenceMatchingTranspositions(p.A, p.B, p.m, p.n));

        const std::vector<leastDistance> anyEnds = referenceEnds(p, computed, false);
        const std::vector<leastDistance> matchedEnds = referenceEnds(p, computed, true);
        expectEnds(
            denseEndsOverTranspositions(p.A.data(), p.B.data(), p.m, p.n, D.rows(), matching),
            anyEnds);
        expectEnds(sparseEndsOverTranspositions(p.m, p.n, lists.Mt.data()), matchedEnds);

        // Marks left by an earlier search must not count: the arrays start spoiled.
        std::vector<int> openMarks(p.n + 1, 7), closeMarks(p.n + 1, 3);
        for (int k = -1; k <= p.m + 2; ++k) {
            SCOPED_TRACE("k " + std::to_string(k));
            occList* sparseList = createOcclist();
            const int sparse = sparseSearchOverTranspositions(
                p.m, p.n, k, lists.Mt.data(), openMarks.data(), closeMarks.data(), sparseList);
            emptyOcclist(sparseList);
            occList* denseList = createOcclist();
            const int dense = denseSearchOverTranspositions(p.A.data(), p.B.data(), p.m, p.n, k,
                                                            D.rows(), matching, openMarks.data(),
                                                            closeMarks.data(), denseList);
            emptyOcclist(denseList);

            EXPECT_EQ(dense, countWithin(anyEnds, k));
            EXPECT_EQ(sparse, countWithin(matchedEnds, k));
            if (k < p.m) {
                EXPECT_EQ(sparse, dense);
            }
        }
    }
}

// d_ID^t by the three distance methods over the transpositions with a match, as the program
// takes it, against the least reference distance over every transposition, with its
// transposition.
TEST(OverTranspositions, LeastDistanceMatchesTheReference) {
    std::mt19937 random(5151);
    for (int round = 0; round < 240; ++round) {
        const Pair p = randomPair(random, round);
        SCOPED_TRACE("round " + std::to_string(round));
        AllLists lists(p);
        distanceTable D(p.m + 2, p.n + 2);
        const std::vector<int> a(p.A.begin() + 1, p.A.end() - 1), b(p.B.begin() + 1, p.B.end() - 1);
        leastDistance reference{INT_MAX, 0};
        for (int t = -256; t <= 256; ++t) {
            const int d = referenceIndel(a, b, t);
            if (d < reference.distance ||
                (d == reference.distance && std::abs(t) < std::abs(reference.transposition)))
                reference = {d, t};
        }
        const leastDistance results[] = {
            sparseFastOverTranspositions(p.m, p.n, lists.Mt.data()),
            sparseOverTranspositions(p.m, p.n, lists.Mt.data()),
            denseOverTranspositions(p.A.data(), p.B.data(), p.m, p.n, D.rows(),
                                    matchingOf(lists.Mt.data())),
        };
        for (const leastDistance& result : results) {
            EXPECT_EQ(result.distance, reference.distance);
            EXPECT_EQ(result.transposition, reference.transposition);
        }
    }
}

// No transposition has a match when a side is empty: the d_ID^t lines show m + n at t = 0, the
// sparse search counts nothing, and the dense one counts every position of B for an empty A
// (within any k >= 0) and nothing for an empty B.
TEST(OverTranspositions, EmptySides) {
    struct Case {
        int m, n, k, denseCount;
    };
    for (const Case& c : {Case{0, 0, 5, 0}, Case{0, 3, 5, 3}, Case{0, 3, 0, 3}, Case{0, 3, -1, 0},
                          Case{3, 0, 5, 0}}) {
        SCOPED_TRACE("m " + std::to_string(c.m) + ", n " + std::to_string(c.n) + ", k " +
                     std::to_string(c.k));
        Pair p{std::vector<unsigned char>(c.m + 2, 0), std::vector<unsigned char>(c.n + 2, 0), c.m,
               c.n};
        for (int i = 1; i <= c.m; ++i) p.A[i] = 'a';
        for (int j = 1; j <= c.n; ++j) p.B[j] = 'a';
        AllLists lists(p);
        distanceTable D(c.m + 2, c.n + 2);
        const matchingTranspositions matching = matchingOf(p.A.data(), p.B.data(), c.m, c.n);
        EXPECT_EQ(matching, matchingTranspositions{});
        for (const leastDistance& result :
             {sparseFastOverTranspositions(c.m, c.n, lists.Mt.data()),
              sparseOverTranspositions(c.m, c.n, lists.Mt.data()),
              denseOverTranspositions(p.A.data(), p.B.data(), c.m, c.n, D.rows(), matching)}) {
            EXPECT_EQ(result.distance, c.m + c.n);
            EXPECT_EQ(result.transposition, 0);
        }
        std::vector<int> openMarks(c.n + 1), closeMarks(c.n + 1);
        occList* list = createOcclist();
        EXPECT_EQ(
            denseSearchOverTranspositions(p.A.data(), p.B.data(), c.m, c.n, c.k, D.rows(), matching,
                                          openMarks.data(), closeMarks.data(), list),
            c.denseCount);
        EXPECT_EQ(sparseSearchOverTranspositions(c.m, c.n, c.k, lists.Mt.data(), openMarks.data(),
                                                 closeMarks.data(), list),
                  0);
        emptyOcclist(list);
        // The best distances behind the counts: 0 at t = 0 everywhere for an empty A.
        const std::vector<leastDistance> ends =
            denseEndsOverTranspositions(p.A.data(), p.B.data(), c.m, c.n, D.rows(), matching);
        for (int j = 1; j <= c.n; ++j) {
            EXPECT_EQ(ends[j].distance, 0);
            EXPECT_EQ(ends[j].transposition, 0);
        }
        for (const leastDistance& end : sparseEndsOverTranspositions(c.m, c.n, lists.Mt.data()))
            EXPECT_EQ(end.distance, INT_MAX);
    }
}

}  // namespace
