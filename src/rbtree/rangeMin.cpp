#include "rbtree/redBlackTree.h"

#include <climits>

namespace {

inline int minOf(int a, int b) { return a < b ? a : b; }

}  // namespace

int redBlackTree::rangeMin(keyType lo, keyType hi) const {
    int r = INT_MAX;
    const nodeType* x = root;
    // Descend to the split node, the first node strictly between the bounds.
    while (x != &sentinel) {
        if (!keyLess(x->key, hi)) {
            x = x->left;
        } else if (keyLess(lo, x->key)) {
            break;
        } else {
            if (keyEqual(x->key, lo)) r = minOf(r, x->rec.value);
            x = x->right;
        }
    }
    if (x == &sentinel) return r;

    r = minOf(r, x->rec.value);
    // Below the split node's left child every key is below hi: a node at or above lo is in
    // range together with its whole right subtree.
    for (const nodeType* c = x->left; c != &sentinel;) {
        if (keyLess(c->key, lo)) {
            c = c->right;
        } else {
            r = minOf(r, minOf(c->rec.value, c->rec.minRight));
            c = c->left;
        }
    }
    // Below the right child every key is above lo: a node below hi is in range together with its
    // whole left subtree.
    for (const nodeType* c = x->right; c != &sentinel;) {
        if (keyLess(c->key, hi)) {
            r = minOf(r, minOf(c->rec.value, c->rec.minLeft));
            c = c->right;
        } else {
            c = c->left;
        }
    }
    return r;
}

int redBlackTree::updateMinimaRec(nodeType* x) {
    if (x->left != &sentinel) x->rec.minLeft = updateMinimaRec(x->left);
    if (x->right != &sentinel) x->rec.minRight = updateMinimaRec(x->right);
    return minOf(x->rec.value, minOf(x->rec.minLeft, x->rec.minRight));
}

void redBlackTree::updateMinimaAll() {
    nodeType* r = root;
    if (r->left != &sentinel) r->rec.minLeft = updateMinimaRec(r->left);
    if (r->right != &sentinel) r->rec.minRight = updateMinimaRec(r->right);
}

void redBlackTree::makeEmptyRec(nodeType* x) {
    if (x->left != &sentinel) makeEmptyRec(x->left);
    if (x->right != &sentinel) makeEmptyRec(x->right);
    releaseNode(x);
}

void redBlackTree::makeEmpty() {
    if (root != &sentinel) makeEmptyRec(root);
    root = &sentinel;
    lastFound = nullptr;
}
