// Predecessor trie: size from the bound, predecessor and successor walks, insert and erase.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>

#include "structures/predecessorTree.h"

using namespace tindel::detail;

namespace {

TEST(PredecessorTree, SizeIsTheSmallestPowerOfTwoAboveTheBound) {
    struct Case {
        uint32_t bound, size;
    };
    // The bound itself must be a usable index, so a bound that is already a power of two moves up
    // to the next one: 15 fits in 16 slots, while 16 needs index 16 and gets 32.
    const Case cases[] = {{0, 4},   {1, 2},   {2, 4},     {3, 4},      {4, 8},        {7, 8},
                          {8, 16},  {15, 16}, {16, 32},   {1000, 1024}, {1023, 1024}, {1024, 2048},
                          {(1u << 20) - 1, 1u << 20}};
    for (const Case& c : cases) {
        predecessorTree trie(c.bound);
        EXPECT_EQ(trie.size, c.size) << "bound " << c.bound;
    }
    // A bound of 2^31 would need 2^32 slots, a count that wraps to 0 in 32 bits, so the
    // constructor has to refuse it.
    EXPECT_THROW(predecessorTree(1u << 31), std::length_error);
}

TEST(PredecessorTree, EmptyTrieHasNeitherPredecessorNorSuccessor) {
    for (uint32_t bound : {0u, 1u, 5u, 16u}) {
        predecessorTree trie(bound);
        for (uint32_t x = 0; x < trie.size; ++x) {
            // Indices run from 0 to size - 1, which leaves size free to mean that no such member
            // exists.
            EXPECT_EQ(trie.predecessor(x), trie.size);
            EXPECT_EQ(trie.successor(x), trie.size);
        }
    }
}

TEST(PredecessorTree, WalksAroundMembersZeroAndFive) {
    predecessorTree trie(7);
    ASSERT_EQ(trie.size, 8u);
    trie.insert(0);
    trie.insert(5);
    trie.insert(5);  // a member again: nothing changes
    // Both walks are strict: a member is never its own answer, so 0 has no predecessor and 5 gives
    // 0.
    EXPECT_EQ(trie.predecessor(0), 8u);
    EXPECT_EQ(trie.predecessor(5), 0u);
    EXPECT_EQ(trie.predecessor(6), 5u);
    EXPECT_EQ(trie.successor(0), 5u);
    EXPECT_EQ(trie.successor(5), 8u);
    EXPECT_EQ(trie.successor(7), 8u);

    trie.erase(3);  // absent: nothing changes
    EXPECT_EQ(trie.successor(0), 5u);
    EXPECT_EQ(trie.predecessor(7), 5u);

    // One erase undoes both inserts of 5, since members form a set and are not counted.
    trie.erase(5);
    EXPECT_EQ(trie.successor(0), 8u);
    EXPECT_EQ(trie.predecessor(7), 0u);
    trie.erase(0);
    for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(trie.successor(x), 8u);
    // Erasing the last members clears every mark, so the marks read as a new trie's.
    for (uint32_t byte = 0; byte < 4 * trie.size; ++byte) EXPECT_EQ(trie.marks()[byte], 0) << byte;
}

TEST(PredecessorTree, SingleMemberOfTheSmallestTrie) {
    predecessorTree trie(1);
    ASSERT_EQ(trie.size, 2u);
    trie.insert(0);
    EXPECT_EQ(trie.predecessor(1), 0u);
    EXPECT_EQ(trie.successor(0), 2u);
    EXPECT_EQ(trie.successor(1), 2u);
}

// Random inserts and erases against std::set, checking both walks from every x after each step.
TEST(PredecessorTree, AgreesWithAnOrderedSet) {
    std::mt19937 random(20240611);
    for (uint32_t bound : {0u, 1u, 2u, 6u, 31u, 32u, 100u}) {
        predecessorTree trie(bound);
        std::set<uint32_t> members;
        // Members stop at the bound but the queries below run to size - 1: with bound 32, y also
        // takes 33 to 63, which are never inserted.
        std::uniform_int_distribution<uint32_t> value(0, bound);
        for (int step = 0; step < 400; ++step) {
            const uint32_t x = value(random);
            if (random() % 3 == 0) {
                trie.erase(x);
                members.erase(x);
            } else {
                trie.insert(x);
                members.insert(x);
            }
            for (uint32_t y = 0; y < trie.size; ++y) {
                // The first member greater than y is the successor. With members {0, 5} and y = 5
                // this is end(), so size is expected.
                const auto above = members.upper_bound(y);
                const auto atOrAbove = members.lower_bound(y);
                const uint32_t successor = above == members.end() ? trie.size : *above;
                // The member just before the first one >= y is the predecessor. begin() means none
                // lies below y, also when the set is empty, and must be ruled out before
                // std::prev.
                const uint32_t predecessor =
                    atOrAbove == members.begin() ? trie.size : *std::prev(atOrAbove);
                ASSERT_EQ(trie.successor(y), successor) << "bound " << bound << " y " << y;
                ASSERT_EQ(trie.predecessor(y), predecessor) << "bound " << bound << " y " << y;
            }
        }
    }
}

}  // namespace
