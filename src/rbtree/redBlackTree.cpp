#include "rbtree/redBlackTree.h"

#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>

#include "rbtree/branchFree.h"

namespace tindel::detail {

namespace {

// The pool starts at one page and doubles up to heapPoolBytes, on the heap, then is a mapping of
// its own that grows a huge page at a time.
const size_t firstPoolBytes = 4096;
const size_t heapPoolBytes = size_t{4} << 20;
const size_t hugePageBytes = size_t{2} << 20;
const size_t lineBytes = 64;  // a node never straddles two cache lines

// Bytes of the pool after the step that follows a pool of `bytes`.
size_t nextPoolBytes(size_t bytes) {
    if (bytes == 0) return firstPoolBytes;
    return bytes < heapPoolBytes ? 2 * bytes : bytes + hugePageBytes;
}

bool mapped(size_t bytes) { return bytes > heapPoolBytes; }

inline int min3(int a, int b, int c) {
    int m = a < b ? a : b;
    return m < c ? m : c;
}

// Least value of the subtree rooted at n; INT_MAX for the sentinel.
inline int subtreeMin(const nodeType& n) { return min3(n.rec.value, n.rec.minLeft, n.rec.minRight); }

}  // namespace

treeMemory treePeakMemory(int64_t nodes) {
    const int64_t used = (nodes + 1) * static_cast<int64_t>(sizeof(nodeType));
    size_t pool = 0;
    do pool = nextPoolBytes(pool);
    while (static_cast<int64_t>(pool) < used);
    // A pool's heap blocks stay with the heap for the next tree: those it outgrew, which come to
    // about the size of the last one, and the last one as far as the nodes reach (whole pages;
    // the rest of it is never touched).
    if (!mapped(pool)) {
        constexpr int64_t page = 4096;
        const int64_t touched = std::min((used + page - 1) / page * page, static_cast<int64_t>(pool));
        return treeMemory{static_cast<int64_t>(pool) + touched, 0};
    }
    const int64_t heap = 2 * static_cast<int64_t>(heapPoolBytes);
    // A mapping is backed by huge pages, and its last step adds at most one of them: the whole
    // pool counts.
    return treeMemory{heap, static_cast<int64_t>(pool)};
}

namespace {

// Pools up to 4 MiB come from the heap, which hands the memory of one tree to the next without
// new page faults (fresh pages cost the kernel a clearing each, and a sweep over all
// transpositions builds up to 511 trees); a step copies the nodes, at most the size of the pool
// so far. The allocator serves blocks of megabytes by mappings of their own and returns a large
// free top of the heap to the system, unless told otherwise: tindel raises both thresholds, so
// that its trees' blocks stay on the heap and what they leave free stays for the next tree. A
// larger pool is a mapping of its own: mremap enlarges it without a copy (which would hold the
// nodes twice for a moment), munmap returns all of it, and it is backed by huge pages (a descent
// touches one node per level anywhere in the pool, and with small pages most of those levels
// would miss in the address translation as well).
//
// A heap pool is a plain block with its nodes starting on the first cache line in it. An aligned
// allocation would leave small free pieces beside the block that keep the released blocks of one
// tree from merging, and the next tree's blocks would land further up the heap.

// Memory of a pool: its nodes and, for a heap pool, the block they lie in.
struct poolMemory {
    nodeType* nodes;
    void* block;  // null for a mapping
};

void releasePool(poolMemory pool, size_t bytes) {
    if (pool.block != nullptr)
        ::operator delete(pool.block);
    else if (pool.nodes != nullptr)
        munmap(pool.nodes, bytes);
}

// A pool of `larger` bytes holding the first `keep` nodes of `pool` (of `bytes`), or nodes null,
// with `pool` untouched, when the memory cannot be had. Releases `pool` when it has moved.
poolMemory enlargePool(poolMemory pool, size_t bytes, size_t larger, size_t keep) {
    const poolMemory failed{nullptr, nullptr};
    if (mapped(bytes)) {
        void* moved = mremap(pool.nodes, bytes, larger, MREMAP_MAYMOVE);
        if (moved == MAP_FAILED) return failed;
        madvise(moved, larger, MADV_HUGEPAGE);
        return poolMemory{static_cast<nodeType*>(moved), nullptr};
    }
    poolMemory fresh{nullptr, nullptr};
    if (mapped(larger)) {
        void* mapping =
            mmap(nullptr, larger, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapping == MAP_FAILED) return failed;
        madvise(mapping, larger, MADV_HUGEPAGE);
        fresh.nodes = static_cast<nodeType*>(mapping);
    } else {
        fresh.block = ::operator new(larger + lineBytes, std::nothrow);
        if (fresh.block == nullptr) return failed;
        const uintptr_t start = reinterpret_cast<uintptr_t>(fresh.block);
        fresh.nodes = reinterpret_cast<nodeType*>((start + lineBytes - 1) / lineBytes * lineBytes);
    }
    if (keep > 0) std::memcpy(fresh.nodes, pool.nodes, keep * sizeof(nodeType));
    releasePool(pool, bytes);
    return fresh;
}

}  // namespace

redBlackTree::~redBlackTree() {
    releasePool(poolMemory{nodes, heapBlock}, static_cast<size_t>(capacity) * sizeof(nodeType));
}

bool redBlackTree::growPool() {
    const size_t bytes = static_cast<size_t>(capacity) * sizeof(nodeType);
    const size_t larger = nextPoolBytes(bytes);
    if (larger / sizeof(nodeType) > noNode / stepsPerNode) return false;  // links stay below noNode
    const poolMemory pool = enlargePool(poolMemory{nodes, heapBlock}, bytes, larger, used);
    if (pool.nodes == nullptr) return false;
    nodes = pool.nodes;
    heapBlock = pool.block;
    if (capacity == 0) {
        nodeType& s = nodes[0];
        s.left = sentinel;
        s.right = sentinel;
        s.parent = noNode;  // black
        s.key = keyType{0, 0};
        s.rec = recType{INT_MAX, INT_MAX, INT_MAX};
        used = 1;
    }
    capacity = static_cast<uint32_t>(larger / sizeof(nodeType));
    return true;
}

uint32_t redBlackTree::allocateNode() {
    if (freeNodes != noNode) {
        const uint32_t x = freeNodes;
        freeNodes = at(x).left;
        return x;
    }
    if (used == capacity && !growPool()) return noNode;
    return stepsPerNode * used++;
}

void redBlackTree::releaseNode(uint32_t x) {
    at(x).left = freeNodes;
    freeNodes = x;
}

int redBlackTree::find(keyType key, recType* rec) {
    uint32_t x = root;
    while (x != sentinel) {
        const nodeType& n = at(x);
        if (keyEqual(key, n.key)) {
            lastFound = x;
            *rec = n.rec;
            return rbOk;
        }
        x = keyLess(key, n.key) ? n.left : n.right;
    }
    return rbKeyMissing;
}

void redBlackTree::updateParentMin(uint32_t x) {
    if (x == root) return;
    nodeType& p = at(parentOf(at(x)));
    if (x == p.left)
        p.rec.minLeft = subtreeMin(at(x));
    else
        p.rec.minRight = subtreeMin(at(x));
}

void redBlackTree::updatePathMin(uint32_t x) {
    // The root is the only node without a parent; testing it spares a load of root per step.
    uint32_t p = parentOf(at(x));
    while (p != noNode) {
        const int m = subtreeMin(at(x));
        // Both sides are written, one with its own value, so that the side x hangs on, which is
        // a coin toss at every level, takes no branch.
        nodeType& parent = at(p);
        const int minLeft = parent.rec.minLeft;
        const int minRight = parent.rec.minRight;
        parent.rec.minLeft = pickEqual(x, parent.left, m, minLeft);
        parent.rec.minRight = pickEqual(x, parent.left, minRight, m);
        x = p;
        p = parentOf(parent);
    }
}

void redBlackTree::rotateLeft(uint32_t xi) {
    nodeType& x = at(xi);
    const uint32_t yi = x.right;
    nodeType& y = at(yi);
    const uint32_t b = y.left;
    x.right = b;
    x.rec.minRight = y.rec.minLeft;
    y.rec.minLeft = subtreeMin(x);
    if (b != sentinel) setParent(at(b), xi);
    const uint32_t p = parentOf(x);
    setParent(y, p);
    if (p == noNode) {
        root = yi;
    } else if (xi == at(p).left) {
        at(p).left = yi;
        at(p).rec.minLeft = subtreeMin(y);
    } else {
        at(p).right = yi;
        at(p).rec.minRight = subtreeMin(y);
    }
    y.left = xi;
    setParent(x, yi);
}

void redBlackTree::rotateRight(uint32_t xi) {
    nodeType& x = at(xi);
    const uint32_t yi = x.left;
    nodeType& y = at(yi);
    const uint32_t b = y.right;
    x.left = b;
    x.rec.minLeft = y.rec.minRight;
    y.rec.minRight = subtreeMin(x);
    if (b != sentinel) setParent(at(b), xi);
    const uint32_t p = parentOf(x);
    setParent(y, p);
    if (p == noNode) {
        root = yi;
    } else if (xi == at(p).right) {
        at(p).right = yi;
        at(p).rec.minRight = subtreeMin(y);
    } else {
        at(p).left = yi;
        at(p).rec.minLeft = subtreeMin(y);
    }
    y.right = xi;
    setParent(x, yi);
}

int redBlackTree::insertNode(keyType key, recType* rec) {
    uint32_t p = noNode;
    uint32_t x = root;
    const int64_t rank = keyRank(key);
    while (x != sentinel) {
        const nodeType& n = at(x);
        const int64_t nodeRank = keyRank(n.key);
        if (rank == nodeRank) return rbKeyExists;
        p = x;
        x = pickBelow(rank, nodeRank, n.left, n.right);
    }
    const bool less = p != noNode && rank < keyRank(at(p).key);

    // The pool may move while it grows, so no reference into it is held across this call.
    const uint32_t zi = allocateNode();
    if (zi == noNode) return rbNoMemory;
    nodeType& z = at(zi);
    z.left = sentinel;
    z.right = sentinel;
    z.parent = p | 1u;  // red
    z.key = key;
    z.rec = *rec;

    if (p == noNode) {
        root = zi;
    } else if (less) {
        at(p).left = zi;
        at(p).rec.minLeft = z.rec.value;
    } else {
        at(p).right = zi;
        at(p).rec.minRight = z.rec.value;
    }
    insertFixup(zi);
    updatePathMin(zi);
    lastFound = noNode;
    return rbOk;
}

void redBlackTree::insertFixup(uint32_t x) {
    while (x != root && colorOf(at(parentOf(at(x)))) == 1) {
        const uint32_t p = parentOf(at(x));
        const uint32_t g = parentOf(at(p));
        if (p == at(g).left) {
            const uint32_t u = at(g).right;
            if (colorOf(at(u)) == 1) {
                setColor(at(p), 0);
                setColor(at(u), 0);
                setColor(at(g), 1);
                x = g;
                continue;
            }
            if (x == at(p).right) {
                x = p;
                rotateLeft(x);
            }
            setColor(at(parentOf(at(x))), 0);
            setColor(at(parentOf(at(parentOf(at(x))))), 1);
            rotateRight(parentOf(at(parentOf(at(x)))));
        } else {
            const uint32_t u = at(g).left;
            if (colorOf(at(u)) == 1) {
                setColor(at(p), 0);
                setColor(at(u), 0);
                setColor(at(g), 1);
                x = g;
                continue;
            }
            if (x == at(p).left) {
                x = p;
                rotateRight(x);
            }
            setColor(at(parentOf(at(x))), 0);
            setColor(at(parentOf(at(parentOf(at(x))))), 1);
            rotateLeft(parentOf(at(parentOf(at(x)))));
        }
    }
    setColor(at(root), 0);
}

int redBlackTree::deleteNode(keyType key) {
    uint32_t z;
    if (lastFound != noNode && keyEqual(at(lastFound).key, key)) {
        z = lastFound;
    } else {
        z = root;
        while (z != sentinel && !keyEqual(key, at(z).key)) z = keyLess(key, at(z).key) ? at(z).left : at(z).right;
        if (z == sentinel) return rbKeyMissing;
    }

    uint32_t y = z;
    if (at(z).left != sentinel && at(z).right != sentinel) {
        y = at(z).right;
        while (at(y).left != sentinel) y = at(y).left;
    }
    const uint32_t x = at(y).left != sentinel ? at(y).left : at(y).right;

    // When x is the sentinel this stores the emptied position's parent in it for the fixup and
    // the repair walk below.
    const uint32_t p = parentOf(at(y));
    setParent(at(x), p);
    bool xOnLeft = false;
    if (p == noNode) {
        root = x;
    } else if (y == at(p).left) {
        at(p).left = x;
        xOnLeft = true;
    } else {
        at(p).right = x;
    }

    if (y != z) {
        at(z).key = at(y).key;
        at(z).rec.value = at(y).rec.value;
        if (z != root) updateParentMin(z);
    }
    if (colorOf(at(y)) == 0) deleteFixup(x);

    // The fixup leaves x below p on the same side, so p and xOnLeft still describe the link.
    if (p != noNode) {
        if (xOnLeft)
            at(p).rec.minLeft = subtreeMin(at(x));
        else
            at(p).rec.minRight = subtreeMin(at(x));
        updatePathMin(p);
    }

    releaseNode(y);
    lastFound = noNode;
    return rbOk;
}

void redBlackTree::deleteFixup(uint32_t x) {
    while (x != root && colorOf(at(x)) == 0) {
        const uint32_t p = parentOf(at(x));
        if (x == at(p).left) {
            uint32_t w = at(p).right;
            if (colorOf(at(w)) == 1) {
                setColor(at(w), 0);
                setColor(at(p), 1);
                rotateLeft(p);
                w = at(parentOf(at(x))).right;
            }
            if (colorOf(at(at(w).left)) == 0 && colorOf(at(at(w).right)) == 0) {
                setColor(at(w), 1);
                x = p;
                continue;
            }
            if (colorOf(at(at(w).right)) == 0) {
                setColor(at(at(w).left), 0);
                setColor(at(w), 1);
                rotateRight(w);
                w = at(parentOf(at(x))).right;
            }
            setColor(at(w), colorOf(at(parentOf(at(x)))));
            setColor(at(parentOf(at(x))), 0);
            setColor(at(at(w).right), 0);
            rotateLeft(parentOf(at(x)));
            x = root;
        } else {
            uint32_t w = at(p).left;
            if (colorOf(at(w)) == 1) {
                setColor(at(w), 0);
                setColor(at(p), 1);
                rotateRight(p);
                w = at(parentOf(at(x))).left;
            }
            if (colorOf(at(at(w).left)) == 0 && colorOf(at(at(w).right)) == 0) {
                setColor(at(w), 1);
                x = p;
                continue;
            }
            if (colorOf(at(at(w).left)) == 0) {
                setColor(at(at(w).right), 0);
                setColor(at(w), 1);
                rotateLeft(w);
                w = at(parentOf(at(x))).left;
            }
            setColor(at(w), colorOf(at(parentOf(at(x)))));
            setColor(at(parentOf(at(x))), 0);
            setColor(at(at(w).left), 0);
            rotateRight(parentOf(at(x)));
            x = root;
        }
    }
    setColor(at(x), 0);
}

}  // namespace tindel::detail
