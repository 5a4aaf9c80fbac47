// Both searches over all transpositions, as the driver runs them, against plain tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <string>
#include <vector>

#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "matches/allTranspositionLists.h"
#include "reference/indelReference.h"
#include "reference/searchReference.h"
#include "search/denseSearch.h"
#include "search/occurrences.h"
#include "search/sparseSearch.h"
#include "searchHelpers.h"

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
        case 1: poolA = alphabet(random, 3); poolB = alphabet(random, 3); break;
        case 2: poolA = poolB = edges; break;
        default: poolA = alphabet(random, 8); poolB = edges; break;
    }
    Pair pair;
    pair.m = length(random);
    pair.n = length(random);
    pair.A = randomSequence(random, pair.m, poolA);
    pair.B = randomSequence(random, pair.n, poolB);
    return pair;
}

// Number of positions j in 1..n whose least value over the transpositions is at most k.
int countWithin(const std::vector<int>& least, int n, int k) {
    int count = 0;
    for (int j = 1; j <= n; ++j) count += least[j] <= k;
    return count;
}

// The all-transposition lists of one pair, released when the test is done with them.
struct AllLists {
    std::vector<matchList> Mt;
    AllLists(const Pair& p) : Mt(transpositionSlots) {
        preProcessAllTranspositions(p.A.data(), p.B.data(), p.m, p.n, Mt.data());
    }
    ~AllLists() {
        for (matchList& list : Mt) releaseMatchList(&list);
    }
};

TEST(SearchDifferential, CountsMatchTheReferenceOverAllTranspositions) {
    std::mt19937 random(5150);
    for (int round = 0; round < 240; ++round) {
        const Pair p = randomPair(random, round);
        SCOPED_TRACE("round " + std::to_string(round) + ", m " + std::to_string(p.m) + ", n " +
                     std::to_string(p.n));
        AllLists lists(p);
        distanceTable D(p.m, p.n);

        // The slots the driver computes are exactly the transpositions under which a pair matches.
        std::vector<int> computed;
        for (int i = 0; i < transpositionSlots; ++i)
            if (holdsMatch(&lists.Mt[i])) computed.push_back(i - 256);
        ASSERT_EQ(computed, referenceMatchingTranspositions(p.A, p.B, p.m, p.n));

        std::vector<int> leastAny(p.n + 1, INT_MAX), leastMatched(p.n + 1, INT_MAX);
        for (int t : computed) {
            const auto any = referenceFreeStartDistances(p.A, p.B, p.m, p.n, t);
            const auto matched = referenceMatchedFreeStartDistances(p.A, p.B, p.m, p.n, t);
            for (int j = 1; j <= p.n; ++j) {
                leastAny[j] = std::min(leastAny[j], any[j]);
                leastMatched[j] = std::min(leastMatched[j], matched[j]);
            }
        }

        for (int k = -1; k <= p.m + 2; ++k) {
            SCOPED_TRACE("k " + std::to_string(k));
            std::vector<int> openMarks(p.n + 1), closeMarks(p.n + 1);
            occList* sparseList = createOcclist();
            for (int i = 0; i < transpositionSlots; ++i)
                if (holdsMatch(&lists.Mt[i]))
                    searchOccurrences(p.m, p.n, k, i - 256, &lists.Mt[i], openMarks.data(),
                                      closeMarks.data());
            const int sparse = reportOccurrences(p.n, openMarks.data(), closeMarks.data(), sparseList);
            emptyOcclist(sparseList);

            std::fill(openMarks.begin(), openMarks.end(), 0);
            std::fill(closeMarks.begin(), closeMarks.end(), 0);
            occList* denseList = createOcclist();
            for (int t : computed)
                searchDP(p.A.data(), p.B.data(), p.m, p.n, k, D.get(), t, openMarks.data(),
                         closeMarks.data());
            const int dense = reportOccurrences(p.n, openMarks.data(), closeMarks.data(), denseList);
            emptyOcclist(denseList);

            EXPECT_EQ(dense, countWithin(leastAny, p.n, k));
            EXPECT_EQ(sparse, countWithin(leastMatched, p.n, k));
            if (k < p.m) {
                EXPECT_EQ(sparse, dense);
            }
        }
    }
}

// d_ID^t by the three distance methods over the slots with a match, as the driver takes it,
// against the least reference distance over every transposition.
TEST(SearchDifferential, LeastDistanceOverTranspositionsMatchesTheReference) {
    std::mt19937 random(5151);
    for (int round = 0; round < 240; ++round) {
        const Pair p = randomPair(random, round);
        SCOPED_TRACE("round " + std::to_string(round));
        AllLists lists(p);
        distanceTable D(p.m, p.n);
        int sparseFast = INT_MAX, sparse = INT_MAX, dense = INT_MAX;
        for (int i = 0; i < transpositionSlots; ++i) {
            if (!holdsMatch(&lists.Mt[i])) continue;
            sparseFast = std::min(sparseFast, processSparseFast(p.m, p.n, &lists.Mt[i]));
            sparse = std::min(sparse, processSparse(p.m, p.n, &lists.Mt[i]));
            dense = std::min(dense, processDP(p.A.data(), p.B.data(), p.m, p.n, D.get(), i - 256));
        }
        const std::vector<int> a(p.A.begin() + 1, p.A.end() - 1), b(p.B.begin() + 1, p.B.end() - 1);
        int reference = INT_MAX;
        for (int t = -256; t <= 256; ++t) reference = std::min(reference, referenceIndel(a, b, t));
        EXPECT_EQ(sparseFast, reference);
        EXPECT_EQ(sparse, reference);
        EXPECT_EQ(dense, reference);
    }
}

}  // namespace
