#include "treeChecker.h"

#include <algorithm>
#include <climits>
#include <sstream>

namespace {

struct Walk {
    const redBlackTree& tree;
    std::ostringstream fault;
    bool lastFoundSeen = false;
};

std::string keyText(keyType k) {
    std::ostringstream text;
    text << "(" << k.posA << "," << k.posB << ")";
    return text.str();
}

// Checks the subtree of n, whose keys must lie strictly between the given bounds (when present).
// Sets *blackHeight and *minimum; returns false after writing the first fault.
bool checkSubtree(Walk& w, const nodeType* n, const nodeType* parent, const keyType* lower,
                  const keyType* upper, int* blackHeight, int* minimum) {
    if (n == &w.tree.sentinel) {
        *blackHeight = 1;
        *minimum = INT_MAX;
        return true;
    }
    if (n == nullptr) {
        w.fault << "null child below " << keyText(parent->key);
        return false;
    }
    if (n->parent != parent) {
        w.fault << "wrong parent link at " << keyText(n->key);
        return false;
    }
    if (n->color != 0 && n->color != 1) {
        w.fault << "colour " << n->color << " at " << keyText(n->key);
        return false;
    }
    if ((lower != nullptr && !keyLess(*lower, n->key)) || (upper != nullptr && !keyLess(n->key, *upper))) {
        w.fault << "search order broken at " << keyText(n->key);
        return false;
    }
    if (n->color == 1 && (n->left->color == 1 || n->right->color == 1)) {
        w.fault << "red node " << keyText(n->key) << " has a red child";
        return false;
    }
    if (n == w.tree.lastFound) w.lastFoundSeen = true;
    int leftHeight, rightHeight, leftMin, rightMin;
    if (!checkSubtree(w, n->left, n, lower, &n->key, &leftHeight, &leftMin)) return false;
    if (!checkSubtree(w, n->right, n, &n->key, upper, &rightHeight, &rightMin)) return false;
    if (leftHeight != rightHeight) {
        w.fault << "black heights " << leftHeight << " and " << rightHeight << " at " << keyText(n->key);
        return false;
    }
    if (n->rec.minLeft != leftMin || n->rec.minRight != rightMin) {
        w.fault << "minima " << n->rec.minLeft << "," << n->rec.minRight << " at " << keyText(n->key)
                << ", expected " << leftMin << "," << rightMin;
        return false;
    }
    *blackHeight = leftHeight + (n->color == 0 ? 1 : 0);
    *minimum = std::min({n->rec.value, leftMin, rightMin});
    return true;
}

int countBelow(const nodeType* n, const nodeType* leaf) {
    if (n == leaf) return 0;
    return 1 + countBelow(n->left, leaf) + countBelow(n->right, leaf);
}

}  // namespace

std::string checkTree(const redBlackTree& tree) {
    Walk w{tree, {}, false};
    const nodeType& leaf = tree.sentinel;
    if (leaf.left != &leaf || leaf.right != &leaf || leaf.color != 0 || leaf.key.posA != 0 ||
        leaf.key.posB != 0 || leaf.rec.value != INT_MAX || leaf.rec.minLeft != INT_MAX ||
        leaf.rec.minRight != INT_MAX)
        return "sentinel changed";
    if (tree.root == nullptr) return "null root";
    if (tree.root != &leaf) {
        if (tree.root->parent != nullptr) return "root has a parent";
        if (tree.root->color != 0) return "root is red";
    }
    int height, minimum;
    if (!checkSubtree(w, tree.root, nullptr, nullptr, nullptr, &height, &minimum)) return w.fault.str();
    if (tree.lastFound != nullptr && !w.lastFoundSeen) return "lastFound is not a node of the tree";
    return "";
}

int countNodes(const redBlackTree& tree) { return countBelow(tree.root, &tree.sentinel); }
