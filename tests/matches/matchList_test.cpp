// Position index and match lists of one and of all transpositions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"

using namespace tindel::detail;

namespace {

using Entries = std::vector<std::pair<int, int>>;

// A sequence buffer for the given symbols: 0 at position 0 and after the last symbol.
std::vector<unsigned char> sequence(const std::vector<int>& symbols) {
    std::vector<unsigned char> buffer(symbols.size() + 2, 0);
    for (size_t i = 0; i < symbols.size(); ++i) buffer[i + 1] = static_cast<unsigned char>(symbols[i]);
    return buffer;
}

// The entries of a list from head to its end; checks that tail is the last one.
Entries entriesOf(const matchList& list) {
    Entries entries;
    // Stays null for a list without entries, so the check below then expects a null tail as well.
    const matchNode* last = nullptr;
    for (const matchNode* node = list.head; node != nullptr; node = node->next) {
        entries.emplace_back(node->posA, node->posB);
        last = node;
    }
    EXPECT_EQ(last, list.tail);
    return entries;
}

struct Built {
    Entries entries;
    // What preProcess returned: 1 plus the number of matches, which is one less than the length of
    // entries.
    long long count;
    std::vector<std::vector<int>> index;  // index[c]: the positions of list c of Sigma
};

// Runs preProcess for transposition t and copies the list and the index into vectors. The copies
// must be taken before the two release calls, after which the nodes can no longer be read.
Built build(const std::vector<int>& a, const std::vector<int>& b, int t) {
    const auto A = sequence(a);
    const auto B = sequence(b);
    integerList Sigma[256];
    matchList list;
    Built built;
    built.count = preProcess(A.data(), B.data(), static_cast<int>(a.size()),
                             static_cast<int>(b.size()), &list, Sigma, t);
    built.entries = entriesOf(list);
    built.index.resize(256);
    for (int c = 0; c < 256; ++c)
        for (const integerNode* node = Sigma[c].head; node != nullptr; node = node->next)
            built.index[c].push_back(node->value);
    releaseMatchList(&list);
    releasePositionIndex(Sigma);
    return built;
}

struct ListCase {
    const char* name;
    std::vector<int> a, b;
    int t;
    // Includes the boundary entries (0, 0) and (m + 1, n + 1), which are there even when nothing
    // matches.
    Entries expected;
};

// A pair (i, j) matches when a's symbol plus t equals b's. Entries go by increasing posB and,
// within one posB, by decreasing posA: three 7s against two give posA 3, 2, 1 for posB 1, the same
// for posB 2, then the end entry (4, 3).
TEST(PreProcess, BuildsListsInSweepOrder) {
    // The extreme transpositions guard the arithmetic: 255 + 2147483647 does not fit in an int,
    // and neither does 0 minus the smallest int. The case with bytes 0 and 255 shows that 0 is an
    // ordinary symbol, although the buffers also hold 0 at both ends, where it must not produce
    // matches.
    const ListCase cases[] = {
        {"three equal against two", {7, 7, 7}, {7, 7}, 0,
         {{0, 0}, {3, 1}, {2, 1}, {1, 1}, {3, 2}, {2, 2}, {1, 2}, {4, 3}}},
        {"empty A", {}, {1, 2, 3}, 0, {{0, 0}, {1, 4}}},
        {"empty B", {1, 2}, {}, 0, {{0, 0}, {3, 1}}},
        {"both empty", {}, {}, 0, {{0, 0}, {1, 1}}},
        {"disjoint bytes", {1, 2}, {3, 4, 5}, 0, {{0, 0}, {3, 4}}},
        {"transposed up", {60, 62}, {62, 64, 60}, 2, {{0, 0}, {1, 1}, {2, 2}, {3, 4}}},
        {"symbol above 255 after t", {250}, {5}, 10, {{0, 0}, {2, 2}}},
        {"target below 0", {5}, {5}, -10, {{0, 0}, {2, 2}}},
        {"largest transposition", {255}, {255}, 2147483647, {{0, 0}, {2, 2}}},
        {"smallest transposition", {0}, {0}, -2147483647 - 1, {{0, 0}, {2, 2}}},
        {"bytes 0 and 255", {0, 255, 0}, {255, 0}, 0, {{0, 0}, {2, 1}, {3, 2}, {1, 2}, {4, 3}}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Built built = build(c.a, c.b, c.t);
        EXPECT_EQ(built.entries, c.expected);
        EXPECT_EQ(built.count, static_cast<long long>(c.expected.size()) - 1);
    }
}

TEST(PreProcess, CountsOnePlusMatches) {
    EXPECT_EQ(build({1, 2, 3}, {4, 5}, 0).count, 1);
    EXPECT_EQ(build({9, 9, 9, 9}, {9, 9, 9}, 0).count, 1 + 4 * 3);
}

TEST(PreProcess, IndexHoldsEveryPositionOnceDecreasing) {
    const Built built = build({0, 255, 3, 0, 255, 0}, {1}, 0);
    EXPECT_EQ(built.index[0], (std::vector<int>{6, 4, 1}));
    EXPECT_EQ(built.index[255], (std::vector<int>{5, 2}));
    EXPECT_EQ(built.index[3], (std::vector<int>{3}));
    // The six positions add up to the whole sequence, so the other 253 lists are empty and the
    // boundary zeros at 0 and 7 were not indexed.
    size_t total = 0;
    for (const auto& positions : built.index) total += positions.size();
    EXPECT_EQ(total, 6u);
}

// Slot i of Mt holds the match list of transposition i - 256. A test calls build, inspects the
// slots, and TearDown frees them even after a failed expectation.
class AllTranspositions : public ::testing::Test {
protected:
    void build(const std::vector<int>& a, const std::vector<int>& b) {
        A = sequence(a);
        B = sequence(b);
        m = static_cast<int>(a.size());
        n = static_cast<int>(b.size());
        preProcessAllTranspositions(A.data(), B.data(), m, n, Mt);
        built = true;
    }
    void TearDown() override {
        if (!built) return;
        releaseMatchLists(Mt, transpositionSlots);
    }
    std::vector<unsigned char> A, B;
    int m = 0, n = 0;
    matchList Mt[transpositionSlots];
    // Set once the lists exist, so that TearDown does not release slots that were never filled.
    bool built = false;
};

// 67 - 60 = 7, so the only match belongs in slot 7 + 256 = 263.
TEST_F(AllTranspositions, SingleBytesLandInTheirSlot) {
    build({60}, {67});
    for (int i = 0; i < transpositionSlots; ++i) {
        SCOPED_TRACE(i);
        if (i == 263) {
            EXPECT_EQ(entriesOf(Mt[i]), (Entries{{0, 0}, {1, 1}, {2, 2}}));
            EXPECT_TRUE(holdsMatch(&Mt[i]));
        } else {
            EXPECT_EQ(entriesOf(Mt[i]), (Entries{{0, 0}, {2, 2}}));
            EXPECT_FALSE(holdsMatch(&Mt[i]));
        }
    }
}

// Byte differences run from -255 to 255, which are slots 1 and 511. Slots 0 and 512 stand for -256
// and 256, which no pair of bytes can reach.
TEST_F(AllTranspositions, ExtremeDifferencesUseSlotsOneAnd511) {
    build({255, 0}, {0, 255});
    EXPECT_EQ(entriesOf(Mt[1]), (Entries{{0, 0}, {1, 1}, {3, 3}}));
    EXPECT_EQ(entriesOf(Mt[511]), (Entries{{0, 0}, {2, 2}, {3, 3}}));
    EXPECT_FALSE(holdsMatch(&Mt[0]));
    EXPECT_FALSE(holdsMatch(&Mt[512]));
}

TEST_F(AllTranspositions, EmptySequenceLeavesEverySlotWithoutMatch) {
    build({}, {1, 2});
    for (int i = 0; i < transpositionSlots; ++i) {
        EXPECT_FALSE(holdsMatch(&Mt[i]));
        EXPECT_EQ(entriesOf(Mt[i]), (Entries{{0, 0}, {1, 3}}));
    }
}

TEST_F(AllTranspositions, EachSlotEqualsPreProcessAndTheSlotsHoldEveryPair) {
    const std::vector<int> a = {0, 3, 3, 250, 7, 255, 3};
    const std::vector<int> b = {3, 0, 255, 7, 7, 1, 3, 250};
    build(a, b);
    size_t matches = 0;
    for (int i = 0; i < transpositionSlots; ++i) {
        SCOPED_TRACE(i);
        const Entries entries = entriesOf(Mt[i]);
        // The leading :: selects the free function, since the fixture's own build hides it here.
        EXPECT_EQ(entries, ::build(a, b, i - 256).entries);
        matches += entries.size() - 2;
    }
    // Each pair of positions has exactly one difference and so lies in exactly one slot. With the
    // two boundary entries taken off each list, the slots together hold 7 * 8 = 56 matches.
    EXPECT_EQ(matches, a.size() * b.size());
}

// The expected totals start from 2 for the boundary entries, so they equal the list length and not
// the count preProcess returns.
TEST(MatchListEntries, SumsProductsOfSymbolCounts) {
    const auto A = sequence({1, 1, 2, 255});
    const auto B = sequence({3, 2, 2, 0});
    int64_t countA[256], countB[256];
    countBufferSymbols(A.data(), 4, countA);
    countBufferSymbols(B.data(), 4, countB);
    EXPECT_EQ(matchListEntries(countA, countB, 0), 2 + 2);           // 2 matches 2, 2 times
    EXPECT_EQ(matchListEntries(countA, countB, 1), 2 + 2 * 2 + 1);   // 1 -> 2, 2 -> 3
    // B holds a single real 0. Were a boundary zero of its buffer counted too, this sum would be
    // larger.
    EXPECT_EQ(matchListEntries(countA, countB, -255), 2 + 1);        // 255 -> 0
    EXPECT_EQ(matchListEntries(countA, countB, 256), 2);
}

}  // namespace
