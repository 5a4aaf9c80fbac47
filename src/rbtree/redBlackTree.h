// Range-minimum red-black tree: an ordered set of position pairs, each with a value, in which
// every node also keeps the least value of each of its two subtrees.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>

namespace tindel::detail {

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

// One node. Its links are 32-bit positions in the pool of the tree that owns it, counted in
// steps of 8 bytes (node i of the pool is at link 4i), and the colour sits in the spare lowest
// bit of the parent link: a node takes 32 bytes instead of 48, so that a descent, which waits on
// one node per level, finds more of the tree in the caches, and a link turns into an address by
// the processor's own scaled addressing, with no extra instruction per level.
struct nodeType {
    uint32_t left;  // a missing child is redBlackTree::sentinel, never noNode
    uint32_t right;
    // The parent link (redBlackTree::noNode for the root) with the colour in bit 0 (1 red,
    // 0 black), read and written through the functions below. They change the whole word, never
    // one byte of it, so that the next read of the link takes the value straight from the store
    // instead of waiting for it to reach the cache.
    uint32_t parent;
    keyType key;
    recType rec;
};
static_assert(sizeof(nodeType) == 32, "a node is half a cache line");

inline uint32_t parentOf(const nodeType& n) { return n.parent & ~1u; }
inline uint32_t colorOf(const nodeType& n) { return n.parent & 1u; }
inline void setParent(nodeType& n, uint32_t parent) { n.parent = (n.parent & 1u) | parent; }
inline void setColor(nodeType& n, uint32_t color) { n.parent = (n.parent & ~1u) | color; }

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
    // Link of the tree's own sentinel, the first node of its pool and the leaf below every
    // missing child: its own children, black, key (0, 0), INT_MAX minima. A removal uses its
    // parent link as scratch; nothing else of it ever changes. Each tree has its own, so trees
    // on different threads share nothing.
    static constexpr uint32_t sentinel = 0;
    // The null link: the parent of the root, and lastFound when it names no node.
    static constexpr uint32_t noNode = 0xfffffffcu;

    uint32_t lastFound = noNode;  // node of the last successful find, or noNode
    uint32_t root = sentinel;     // sentinel when the tree is empty

    redBlackTree() = default;
    // Releases the node storage whole; the nodes need not be emptied first.
    ~redBlackTree();
    redBlackTree(const redBlackTree&) = delete;
    redBlackTree& operator=(const redBlackTree&) = delete;

    // The node at link x of this tree (sentinel included, once a key has been inserted).
    nodeType& node(uint32_t x) { return at(x); }
    const nodeType& node(uint32_t x) const { return at(x); }

    // Looks key up. Found: copies its record into *rec, sets lastFound, returns rbOk.
    // Absent: returns rbKeyMissing and changes nothing.
    int find(keyType key, recType* rec);

    // Inserts key with the record *rec (only read; a new leaf's minima must be INT_MAX).
    // Returns rbOk, rbKeyExists (tree unchanged, earlier value kept) or rbNoMemory.
    // Sets lastFound to noNode on success.
    int insertNode(keyType key, recType* rec);

    // Restores the red-black rules after the red node x has been linked in.
    void insertFixup(uint32_t x);

    // Rotations about x, each repairing the minima of the two nodes it moves and the minimum
    // that x's former parent keeps for the rotated link.
    void rotateLeft(uint32_t x);
    void rotateRight(uint32_t x);

    // Recomputes the minimum that x's parent keeps for the side on which x hangs.
    void updateParentMin(uint32_t x);

    // The same for every link from x up to the root, bottom-up.
    void updatePathMin(uint32_t x);

    // Removes key with its value. Returns rbOk, or rbKeyMissing (nothing changes).
    // Uses lastFound when it holds key. Sets lastFound to noNode on success.
    int deleteNode(keyType key);

    // Restores the red-black rules after a black node was unlinked and x took its place.
    void deleteFixup(uint32_t x);

    // Least value over the keys k with lo <= k < hi; INT_MAX when there is none. Changes nothing.
    int rangeMin(keyType lo, keyType hi) const;

    // The same, for a sweep that inserts `next` right after the query: alongside the query's own
    // walks it descends towards next, loading the nodes of that path, so that the insertion
    // finds them in the cache. The two walks' loads wait on the memory at the same time instead
    // of one after the other. The result is that of rangeMin(lo, hi).
    int rangeMin(keyType lo, keyType hi, keyType next) const;

    // Recomputes minLeft and minRight of every node below and at x (not sentinel) from the
    // values; returns the least value of x's subtree.
    int updateMinimaRec(uint32_t x);

    // Recomputes the minima of every node of the tree.
    void updateMinimaAll();

    // Releases every node of x's subtree (x not sentinel) to the pool, without resetting the
    // link to x.
    void makeEmptyRec(uint32_t x);

    // Releases every node and returns the tree to its empty state. All nodes go back to the
    // pool at once, without a walk over the tree; the pool's memory stays for the next
    // insertions and is returned by the destructor.
    void makeEmpty();

private:
    // A sweep inserts one node per match into each of up to 511 trees, so nodes come from a
    // pool owned by the tree: one block that doubles from one page to 4 MiB (so that the many
    // small trees stay cheap) and then grows by 2 MiB at a time, on the heap up to 4 MiB and a
    // mapping of its own beyond, plus a free list of released nodes. Neighbouring insertions get
    // neighbouring memory. Returns the link of a node with unset fields, or noNode when the pool
    // cannot grow.
    uint32_t allocateNode();
    // Enlarges the pool by one step (the first step also sets up the sentinel); false when the
    // memory cannot be had, with the pool unchanged.
    bool growPool();
    // Puts node x on the free list for the next allocateNode of this tree.
    void releaseNode(uint32_t x);

    // rangeMin, with the walk towards next alongside when towardsNext holds.
    template <bool towardsNext>
    int rangeMinWalks(keyType lo, keyType hi, keyType next) const;

    // Bytes per step of a link; the node at link x.
    static constexpr size_t linkStep = 8;
    static constexpr uint32_t stepsPerNode = sizeof(nodeType) / linkStep;
    nodeType& at(uint32_t x) const {
        return *reinterpret_cast<nodeType*>(reinterpret_cast<char*>(nodes) + size_t{x} * linkStep);
    }

    nodeType* nodes = nullptr;    // the pool, sentinel first; null until the first insertion
    void* heapBlock = nullptr;    // the heap block that holds a heap pool; null for a mapping
    uint32_t capacity = 0;        // nodes the pool has room for
    uint32_t used = 0;            // nodes handed out from the pool so far, sentinel included
    uint32_t freeNodes = noNode;  // released nodes, linked through their left link
};

// The most memory that a tree holding up to `nodes` nodes (the sentinel not counted) keeps
// resident at one moment, in bytes.
struct treeMemory {
    int64_t heap;    // the heap blocks of the pool's first steps (the next tree takes them up again)
    int64_t mapped;  // the pool's own mapping, whole (huge pages); 0 while the pool is on the heap
};
treeMemory treePeakMemory(int64_t nodes);

}  // namespace tindel::detail
