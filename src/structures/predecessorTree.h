// Predecessor trie: an ordered set of small non-negative integers over a fixed universe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tindel::detail {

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
    // (4 for bound 0). Allocates 4 * size bytes, released by the destructor. Bounds of 2^31 or
    // more throw std::length_error, since their node numbers would leave 32 bits.
    explicit predecessorTree(uint32_t bound);
    ~predecessorTree();
    predecessorTree(const predecessorTree&) = delete;
    predecessorTree& operator=(const predecessorTree&) = delete;

    // Adds x (0 <= x < size); a member stays as it is.
    void insert(uint32_t x);
    // Largest member strictly below x (0 <= x < size), or size when there is none.
    uint32_t predecessor(uint32_t x) const;
    // Smallest member strictly above x (0 <= x < size), or size when there is none.
    uint32_t successor(uint32_t x) const;
    // Removes x (0 <= x < size); a non-member changes nothing.
    void erase(uint32_t x);

    // The mark bytes; record 0 (bytes 0 and 1) is never touched after construction.
    unsigned char* marks() { return reinterpret_cast<unsigned char*>(nodes); }
    const unsigned char* marks() const { return reinterpret_cast<const unsigned char*>(nodes); }
};

// The walks are defined here so that the sweeps calling them once per match entry inline them.

inline void predecessorTree::insert(uint32_t x) {
    unsigned char* mark = marks();
    for (uint32_t v = size + x; v > 1 && !mark[v]; v >>= 1) mark[v] = 1;
}

inline uint32_t predecessorTree::predecessor(uint32_t x) const {
    const unsigned char* mark = marks();
    uint32_t v = size + x;
    // A left sibling exists for odd v only; an even v reads its own mark and masks it off, so
    // each level takes one branch.
    while (v > 1 && !(mark[v & ~1u] & v & 1u)) v >>= 1;
    if (v <= 1) return size;
    uint32_t w = v - 1;
    while (w < size) w = 2 * w + mark[2 * w + 1];  // a mark is 0 or 1, so no branch on it
    return w - size;
}

inline uint32_t predecessorTree::successor(uint32_t x) const {
    const unsigned char* mark = marks();
    uint32_t v = size + x;
    // The mirror image: a right sibling exists for even v only; an odd v reads its own mark
    // (v | 1 is v + 1 for an even v and v for an odd one).
    while (v > 1 && !(mark[v | 1u] & ~v & 1u)) v >>= 1;
    if (v <= 1) return size;
    uint32_t w = v + 1;
    while (w < size) w = 2 * w + 1 - mark[2 * w];
    return w - size;
}

inline void predecessorTree::erase(uint32_t x) {
    unsigned char* mark = marks();
    uint32_t v = size + x;
    // A leaf's record is always clear, so its mark goes without reading the record. Above it, the
    // record of v holds the mark just cleared and that of the child's sibling, so it is clear
    // exactly when the sibling is unmarked.
    mark[v] = 0;
    while (v > 3 && mark[v ^ 1u] == 0) {
        v >>= 1;
        mark[v] = 0;
    }
}

}  // namespace tindel::detail
