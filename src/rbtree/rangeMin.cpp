#include "rbtree/redBlackTree.h"

#include <climits>

#include "rbtree/branchFree.h"

namespace tindel::detail {

namespace {

inline int minOf(int a, int b) { return a < b ? a : b; }

}  // namespace

template <bool towardsNext>
int redBlackTree::rangeMinWalks(keyType lo, keyType hi, keyType next) const {
    // The walk towards next takes one level per level of the query's descent and right boundary
    // walk, and the rest after them; it chooses its way without a branch and only loads.
    const int64_t nextRank = keyRank(next);
    uint32_t ahead = root;
    auto stepAhead = [&] {
        if (towardsNext && ahead != sentinel) {
            const nodeType& n = at(ahead);
            ahead = pickBelow(nextRank, keyRank(n.key), n.left, n.right);
        }
    };

    int r = INT_MAX;
    uint32_t x = root;
    // Descend to the split node, the first node strictly between the bounds.
    while (x != sentinel) {
        stepAhead();
        const nodeType& n = at(x);
        if (!keyLess(n.key, hi)) {
            x = n.left;
        } else if (keyLess(lo, n.key)) {
            break;
        } else {
            if (keyEqual(n.key, lo)) r = minOf(r, n.rec.value);
            x = n.right;
        }
    }
    if (x != sentinel) {
        const nodeType& s = at(x);
        r = minOf(r, s.rec.value);
        // The two boundary walks below the split node, a level of each per step: they are
        // independent, and side by side their loads wait on the memory at the same time.
        // Below the split node's left child every key is below hi: a node at or above lo is in
        // range together with its whole right subtree. Below the right child every key is above
        // lo: a node below hi is in range together with its whole left subtree.
        const int64_t hiRank = keyRank(hi);
        uint32_t left = s.left;
        uint32_t right = s.right;
        while (left != sentinel || right != sentinel) {
            if (left != sentinel) {
                const nodeType& n = at(left);
                if (keyLess(n.key, lo)) {
                    left = n.right;
                } else {
                    r = minOf(r, minOf(n.rec.value, n.rec.minRight));
                    left = n.left;
                }
            }
            if (right != sentinel) {
                stepAhead();
                const nodeType& n = at(right);
                const int64_t rank = keyRank(n.key);
                const int inRange = minOf(n.rec.value, n.rec.minLeft);
                r = minOf(r, pickBelow(rank, hiRank, inRange, INT_MAX));
                right = pickBelow(rank, hiRank, n.right, n.left);
            }
        }
    }
    if (towardsNext) {
        while (ahead != sentinel) stepAhead();
        // The walk's loads are its purpose; this keeps the compiler from dropping them.
        asm volatile("" : : "r"(ahead));
    }
    return r;
}

int redBlackTree::rangeMin(keyType lo, keyType hi) const { return rangeMinWalks<false>(lo, hi, lo); }

int redBlackTree::rangeMin(keyType lo, keyType hi, keyType next) const {
    return rangeMinWalks<true>(lo, hi, next);
}

int redBlackTree::updateMinimaRec(uint32_t x) {
    nodeType& n = at(x);
    if (n.left != sentinel) n.rec.minLeft = updateMinimaRec(n.left);
    if (n.right != sentinel) n.rec.minRight = updateMinimaRec(n.right);
    return minOf(n.rec.value, minOf(n.rec.minLeft, n.rec.minRight));
}

void redBlackTree::updateMinimaAll() {
    // An empty tree may have no pool yet, and its sentinel has no children to visit.
    if (root == sentinel) return;
    nodeType& r = at(root);
    if (r.left != sentinel) r.rec.minLeft = updateMinimaRec(r.left);
    if (r.right != sentinel) r.rec.minRight = updateMinimaRec(r.right);
}

void redBlackTree::makeEmptyRec(uint32_t x) {
    const nodeType& n = at(x);
    if (n.left != sentinel) makeEmptyRec(n.left);
    if (n.right != sentinel) makeEmptyRec(n.right);
    releaseNode(x);
}

void redBlackTree::makeEmpty() {
    // Every node goes back to the pool at once: the pool hands out its nodes afresh from the one
    // after the sentinel, as it did for this tree's first insertions. A walk through the whole
    // tree (makeEmptyRec) would touch every node only to link it into the free list.
    if (nodes != nullptr) {
        used = 1;
        freeNodes = noNode;
    }
    root = sentinel;
    lastFound = noNode;
}

}  // namespace tindel::detail
