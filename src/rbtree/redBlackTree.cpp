#include "rbtree/redBlackTree.h"

#include <climits>
#include <new>

namespace {

// Chunks double from 64 nodes up to this size, about 3 MB of nodes each.
const int largestChunkNodes = 65536;

inline int min3(int a, int b, int c) {
    int m = a < b ? a : b;
    return m < c ? m : c;
}

// Least value of the subtree rooted at n; INT_MAX for sentinel.
inline int subtreeMin(const nodeType* n) { return min3(n->rec.value, n->rec.minLeft, n->rec.minRight); }

}  // namespace

redBlackTree::~redBlackTree() {
    nodeType* chunk = chunks;
    while (chunk != nullptr) {
        nodeType* older = chunk->parent;
        delete[] chunk;
        chunk = older;
    }
}

nodeType* redBlackTree::allocateNode() {
    if (freeNodes != nullptr) {
        nodeType* node = freeNodes;
        freeNodes = node->parent;
        return node;
    }
    if (nextFresh == chunkEnd) {
        // One extra element heads the chunk and links it to the older ones.
        nodeType* chunk = new (std::nothrow) nodeType[nextChunkNodes + 1];
        if (chunk == nullptr) return nullptr;
        chunk->parent = chunks;
        chunks = chunk;
        nextFresh = chunk + 1;
        chunkEnd = chunk + 1 + nextChunkNodes;
        if (nextChunkNodes < largestChunkNodes) nextChunkNodes *= 2;
    }
    return nextFresh++;
}

void redBlackTree::releaseNode(nodeType* node) {
    node->parent = freeNodes;
    freeNodes = node;
}

int redBlackTree::find(keyType key, recType* rec) {
    nodeType* x = root;
    while (x != &sentinel) {
        if (keyEqual(key, x->key)) {
            lastFound = x;
            *rec = x->rec;
            return rbOk;
        }
        x = keyLess(key, x->key) ? x->left : x->right;
    }
    return rbKeyMissing;
}

void redBlackTree::updateParentMin(nodeType* x) {
    if (x == root) return;
    nodeType* p = x->parent;
    if (x == p->left)
        p->rec.minLeft = subtreeMin(x);
    else
        p->rec.minRight = subtreeMin(x);
}

void redBlackTree::updatePathMin(nodeType* x) {
    // The root is the only node with a null parent; testing it spares a load of root per step.
    nodeType* p = x->parent;
    while (p != nullptr) {
        const int m = subtreeMin(x);
        if (x == p->left)
            p->rec.minLeft = m;
        else
            p->rec.minRight = m;
        x = p;
        p = x->parent;
    }
}

void redBlackTree::rotateLeft(nodeType* x) {
    nodeType* y = x->right;
    nodeType* b = y->left;
    x->right = b;
    x->rec.minRight = y->rec.minLeft;
    y->rec.minLeft = subtreeMin(x);
    if (b != &sentinel) b->parent = x;
    nodeType* p = x->parent;
    y->parent = p;
    if (p == nullptr) {
        root = y;
    } else if (x == p->left) {
        p->left = y;
        p->rec.minLeft = subtreeMin(y);
    } else {
        p->right = y;
        p->rec.minRight = subtreeMin(y);
    }
    y->left = x;
    x->parent = y;
}

void redBlackTree::rotateRight(nodeType* x) {
    nodeType* y = x->left;
    nodeType* b = y->right;
    x->left = b;
    x->rec.minLeft = y->rec.minRight;
    y->rec.minRight = subtreeMin(x);
    if (b != &sentinel) b->parent = x;
    nodeType* p = x->parent;
    y->parent = p;
    if (p == nullptr) {
        root = y;
    } else if (x == p->right) {
        p->right = y;
        p->rec.minRight = subtreeMin(y);
    } else {
        p->left = y;
        p->rec.minLeft = subtreeMin(y);
    }
    y->right = x;
    x->parent = y;
}

int redBlackTree::insertNode(keyType key, recType* rec) {
    nodeType* p = nullptr;
    nodeType* x = root;
    bool less = false;
    while (x != &sentinel) {
        if (keyEqual(key, x->key)) return rbKeyExists;
        p = x;
        less = keyLess(key, x->key);
        x = less ? x->left : x->right;
    }

    nodeType* z = allocateNode();
    if (z == nullptr) return rbNoMemory;
    z->left = &sentinel;
    z->right = &sentinel;
    z->parent = p;
    z->color = 1;
    z->key = key;
    z->rec = *rec;

    if (p == nullptr) {
        root = z;
    } else if (less) {
        p->left = z;
        p->rec.minLeft = z->rec.value;
    } else {
        p->right = z;
        p->rec.minRight = z->rec.value;
    }
    insertFixup(z);
    updatePathMin(z);
    lastFound = nullptr;
    return rbOk;
}

void redBlackTree::insertFixup(nodeType* x) {
    while (x != root && x->parent->color == 1) {
        nodeType* p = x->parent;
        nodeType* g = p->parent;
        if (p == g->left) {
            nodeType* u = g->right;
            if (u->color == 1) {
                p->color = 0;
                u->color = 0;
                g->color = 1;
                x = g;
                continue;
            }
            if (x == p->right) {
                x = p;
                rotateLeft(x);
            }
            x->parent->color = 0;
            x->parent->parent->color = 1;
            rotateRight(x->parent->parent);
        } else {
            nodeType* u = g->left;
            if (u->color == 1) {
                p->color = 0;
                u->color = 0;
                g->color = 1;
                x = g;
                continue;
            }
            if (x == p->left) {
                x = p;
                rotateRight(x);
            }
            x->parent->color = 0;
            x->parent->parent->color = 1;
            rotateLeft(x->parent->parent);
        }
    }
    root->color = 0;
}

int redBlackTree::deleteNode(keyType key) {
    nodeType* z;
    if (lastFound != nullptr && keyEqual(lastFound->key, key)) {
        z = lastFound;
    } else {
        z = root;
        while (z != &sentinel && !keyEqual(key, z->key)) z = keyLess(key, z->key) ? z->left : z->right;
        if (z == &sentinel) return rbKeyMissing;
    }

    nodeType* y = z;
    if (z->left != &sentinel && z->right != &sentinel) {
        y = z->right;
        while (y->left != &sentinel) y = y->left;
    }
    nodeType* x = y->left != &sentinel ? y->left : y->right;

    // When x is sentinel this stores the emptied position's parent in sentinel for the fixup and
    // the repair walk below.
    nodeType* p = y->parent;
    x->parent = p;
    bool xOnLeft = false;
    if (p == nullptr) {
        root = x;
    } else if (y == p->left) {
        p->left = x;
        xOnLeft = true;
    } else {
        p->right = x;
    }

    if (y != z) {
        z->key = y->key;
        z->rec.value = y->rec.value;
        if (z != root) updateParentMin(z);
    }
    if (y->color == 0) deleteFixup(x);

    // The fixup leaves x below p on the same side, so p and xOnLeft still describe the link.
    if (p != nullptr) {
        if (xOnLeft)
            p->rec.minLeft = subtreeMin(x);
        else
            p->rec.minRight = subtreeMin(x);
        updatePathMin(p);
    }

    releaseNode(y);
    lastFound = nullptr;
    return rbOk;
}

void redBlackTree::deleteFixup(nodeType* x) {
    while (x != root && x->color == 0) {
        nodeType* p = x->parent;
        if (x == p->left) {
            nodeType* w = p->right;
            if (w->color == 1) {
                w->color = 0;
                p->color = 1;
                rotateLeft(p);
                w = x->parent->right;
            }
            if (w->left->color == 0 && w->right->color == 0) {
                w->color = 1;
                x = p;
                continue;
            }
            if (w->right->color == 0) {
                w->left->color = 0;
                w->color = 1;
                rotateRight(w);
                w = x->parent->right;
            }
            w->color = x->parent->color;
            x->parent->color = 0;
            w->right->color = 0;
            rotateLeft(x->parent);
            x = root;
        } else {
            nodeType* w = p->left;
            if (w->color == 1) {
                w->color = 0;
                p->color = 1;
                rotateRight(p);
                w = x->parent->left;
            }
            if (w->left->color == 0 && w->right->color == 0) {
                w->color = 1;
                x = p;
                continue;
            }
            if (w->left->color == 0) {
                w->right->color = 0;
                w->color = 1;
                rotateLeft(w);
                w = x->parent->left;
            }
            w->color = x->parent->color;
            x->parent->color = 0;
            w->left->color = 0;
            rotateRight(x->parent);
            x = root;
        }
    }
    x->color = 0;
}
