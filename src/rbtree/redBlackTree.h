// Range-minimum red-black tree: an ordered set of position pairs, each with a value, in which
// every node also keeps the least value of each of its two subtrees.
#pragma once

#include <climits>

// A position pair, ordered lexicographically with signed comparisons.
struct keyType {
    int posA;
    int posB;
};

// The payload of a node: its value and the least values of its left and right subtrees
// (INT_MAX for an empty side).
struct recType {
    int value;
    int minLeft;
    int minRight;
};

struct nodeType {
    nodeType* left;    // a missing child is the tree's &sentinel, never null
    nodeType* right;
    nodeType* parent;  // null for the root
    int color;         // 1 red, 0 black
    keyType key;
    recType rec;
};

// Status codes of find, insertNode and deleteNode.
enum {
    rbOk = 0,          // carried out
    rbNoMemory = 1,    // no node could be allocated; the tree is unchanged
    rbKeyExists = 2,   // the key to insert is present; the tree is unchanged
    rbKeyMissing = 3,  // the key looked up or to remove is absent
};

// True when a is less than b: by posA, then by posB.
inline bool keyLess(keyType a, keyType b) {
    return a.posA < b.posA || (a.posA == b.posA && a.posB < b.posB);
}
inline bool keyEqual(keyType a, keyType b) { return a.posA == b.posA && a.posB == b.posB; }

class redBlackTree {
public:
    // The leaf of this tree: its own children, black, key (0, 0), INT_MAX minima. A removal uses
    // its parent field as scratch; nothing else of it ever changes. Each tree has its own, so
    // that trees in different threads never write to shared memory.
    nodeType sentinel = {&sentinel, &sentinel, nullptr, 0, {0, 0}, {INT_MAX, INT_MAX, INT_MAX}};
    nodeType* lastFound = nullptr;  // node of the last successful find, or null
    nodeType* root = &sentinel;     // &sentinel when the tree is empty

    redBlackTree() = default;
    // Releases the node storage; call makeEmpty first to leave the tree in its empty state.
    ~redBlackTree();
    redBlackTree(const redBlackTree&) = delete;
    redBlackTree& operator=(const redBlackTree&) = delete;

    // Looks key up. Found: copies its record into *rec, sets lastFound, returns rbOk.
    // Absent: returns rbKeyMissing and changes nothing.
    int find(keyType key, recType* rec);

    // Inserts key with the record *rec (only read; a new leaf's minima must be INT_MAX).
    // Returns rbOk, rbKeyExists (tree unchanged, earlier value kept) or rbNoMemory.
    // Sets lastFound to null on success.
    int insertNode(keyType key, recType* rec);

    // Restores the red-black rules after the red node x has been linked in.
    void insertFixup(nodeType* x);

    // Rotations about x, each repairing the minima of the two nodes it moves and the minimum
    // that x's former parent keeps for the rotated link.
    void rotateLeft(nodeType* x);
    void rotateRight(nodeType* x);

    // Recomputes the minimum that x's parent keeps for the side on which x hangs.
    void updateParentMin(nodeType* x);

    // The same for every link from x up to the root, bottom-up.
    void updatePathMin(nodeType* x);

    // Removes key with its value. Returns rbOk, or rbKeyMissing (nothing changes).
    // Uses lastFound when it holds key. Sets lastFound to null on success.
    int deleteNode(keyType key);

    // Restores the red-black rules after a black node was unlinked and x took its place.
    void deleteFixup(nodeType* x);

    // Least value over the keys k with lo <= k < hi; INT_MAX when there is none. Changes nothing.
    int rangeMin(keyType lo, keyType hi) const;

    // Recomputes minLeft and minRight of every node below and at x (not sentinel) from the
    // values; returns the least value of x's subtree.
    int updateMinimaRec(nodeType* x);

    // Recomputes the minima of every node of the tree.
    void updateMinimaAll();

    // Releases every node of x's subtree (x not sentinel), without resetting the link to x.
    void makeEmptyRec(nodeType* x);

    // Releases every node and returns the tree to its empty state.
    void makeEmpty();

private:
    // A sweep inserts one node per match into each of up to 511 trees, so nodes come from chunks
    // owned by the tree plus a free list of released ones: one general allocation per chunk
    // instead of per node, and neighbouring insertions get neighbouring memory.
    // Returns a node with unset fields, or null when no chunk could be had.
    nodeType* allocateNode();
    // Puts node on the free list for the next allocateNode of this tree.
    void releaseNode(nodeType* node);

    // Chunks are linked through the parent field of their first element, newest first; they grow
    // geometrically so that the many small trees stay cheap and the large ones need few chunks.
    nodeType* chunks = nullptr;
    nodeType* freeNodes = nullptr;  // released nodes, linked through their parent field
    nodeType* nextFresh = nullptr;  // next unused node of the newest chunk
    nodeType* chunkEnd = nullptr;
    int nextChunkNodes = 64;        // usable nodes of the next chunk
};
