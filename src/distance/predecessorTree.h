// Predecessor trie: an ordered set of small non-negative integers over a fixed universe.
#pragma once

#include <cstdint>

// Two flags of one trie node: whether its left and its right child's subtree hold a member.
struct trieNode {
    unsigned char leftNonEmpty;
    unsigned char rightNonEmpty;
};

// A complete binary tree in heap numbering (root 1, children 2v and 2v + 1, integer x at leaf
// size + x). The mark of node v >= 2 is the flag for it in its parent's record, which is byte v
// of the record array, so every walk is a loop over bytes.
struct predecessorTree {
    uint32_t size;    // number of leaves, a power of two; members lie in [0, size)
    trieNode* nodes;  // 2 * size records, owned

    // An empty set for members 0..bound: size is the smallest power of two above bound
    // (4 for bound 0). Bounds of 2^31 or more throw std::length_error.
    explicit predecessorTree(uint32_t bound);
    ~predecessorTree();
    predecessorTree(const predecessorTree&) = delete;
    predecessorTree& operator=(const predecessorTree&) = delete;

    // In every call 0 <= x < size.
    void insert(uint32_t x);
    // Largest member strictly below x, or size when there is none.
    uint32_t predecessor(uint32_t x) const;
    // Smallest member strictly above x, or size when there is none.
    uint32_t successor(uint32_t x) const;
    void erase(uint32_t x);
};
