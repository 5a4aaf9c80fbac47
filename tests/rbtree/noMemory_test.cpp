// Insertion when no chunk of nodes can be had: this program replaces the non-throwing array
// allocation, which the tree's pool uses, by one that can be told to fail.
#include <gtest/gtest.h>

#include <climits>
#include <new>

#include "rbtree/redBlackTree.h"
#include "treeChecker.h"

namespace {
bool failAllocations = false;
}  // namespace

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    if (failAllocations) return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace {

int insertKey(redBlackTree& tree, keyType key, int value) {
    recType rec{value, INT_MAX, INT_MAX};
    return tree.insertNode(key, &rec);
}

TEST(RedBlackTreeMemory, NoChunkLeavesTheTreeUnchanged) {
    redBlackTree tree;
    failAllocations = true;
    EXPECT_EQ(insertKey(tree, {1, 1}, 5), rbNoMemory);
    failAllocations = false;
    EXPECT_EQ(tree.root, &tree.sentinel);

    // Fill the first chunk, then fail the second one with lastFound set.
    ASSERT_EQ(insertKey(tree, {0, 0}, 0), rbOk);
    int count = 1;
    for (;; ++count) {
        failAllocations = true;
        const int status = insertKey(tree, {count, 0}, -count);
        failAllocations = false;
        if (status == rbNoMemory) break;
        ASSERT_EQ(status, rbOk);
        ASSERT_LT(count, 100000);
    }
    EXPECT_GT(count, 1);
    recType rec;
    ASSERT_EQ(tree.find({0, 0}, &rec), rbOk);
    const nodeType* found = tree.lastFound;
    failAllocations = true;
    EXPECT_EQ(insertKey(tree, {count + 1, 0}, -1000), rbNoMemory);
    // A duplicate needs no node, so it is still answered as such.
    EXPECT_EQ(insertKey(tree, {0, 0}, -1000), rbKeyExists);
    failAllocations = false;
    EXPECT_EQ(tree.lastFound, found);
    EXPECT_EQ(countNodes(tree), count);
    EXPECT_EQ(checkTree(tree), "");
    EXPECT_EQ(tree.rangeMin({0, 0}, {INT_MAX, 0}), -(count - 1));

    // A released node is reused without a new chunk.
    EXPECT_EQ(tree.deleteNode({0, 0}), rbOk);
    failAllocations = true;
    EXPECT_EQ(insertKey(tree, {count + 1, 0}, -1000), rbOk);
    failAllocations = false;
    EXPECT_EQ(checkTree(tree), "");
    EXPECT_EQ(insertKey(tree, {count + 2, 0}, 0), rbOk);
    EXPECT_EQ(tree.rangeMin({0, 0}, {INT_MAX, 0}), -1000);
    tree.makeEmpty();
}

}  // namespace
