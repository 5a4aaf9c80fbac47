/*
 * Checks a red-black tree in one recursive descent and counts its nodes in another. checkTree
 * first tests the root and the sentinel, then hands the root to checkSubtree, which passes key
 * bounds down and brings black height and minimum back up. A shared Walk carries the fault text
 * and whether lastFound was met. The first fault ends the descent, and its text becomes the
 * result.
 */
#include "treeChecker.h"

#include <algorithm>
#include <climits>
#include <sstream>

using namespace tindel::detail;

namespace {

const uint32_t sentinel = redBlackTree::sentinel;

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

// Checks the subtree of x, whose keys must lie strictly between the given bounds (when present).
// Sets *blackHeight and *minimum; returns false after writing the first fault.
bool checkSubtree(Walk& w, uint32_t x, uint32_t parent, const keyType* lower, const keyType* upper,
                  int* blackHeight, int* minimum) {
    // An empty side ends here, before the parent test, because one sentinel stands for all of them
    // and cannot point back to each parent.
    if (x == sentinel) {
        *blackHeight = 1;
        *minimum = INT_MAX;
        return true;
    }
    if (x == redBlackTree::noNode) {
        w.fault << "missing child below " << keyText(w.tree.node(parent).key);
        return false;
    }
    const nodeType& n = w.tree.node(x);
    if (parentOf(n) != parent) {
        w.fault << "wrong parent link at " << keyText(n.key);
        return false;
    }
    if ((lower != nullptr && !keyLess(*lower, n.key)) || (upper != nullptr && !keyLess(n.key, *upper))) {
        w.fault << "search order broken at " << keyText(n.key);
        return false;
    }
    if (colorOf(n) == 1 && (colorOf(w.tree.node(n.left)) == 1 || colorOf(w.tree.node(n.right)) == 1)) {
        w.fault << "red node " << keyText(n.key) << " has a red child";
        return false;
    }
    if (x == w.tree.lastFound) w.lastFoundSeen = true;
    int leftHeight, rightHeight, leftMin, rightMin;
    // The node's own key becomes the upper bound on the left and the lower bound on the right;
    // both are strict, so a duplicate key fails on either side.
    if (!checkSubtree(w, n.left, x, lower, &n.key, &leftHeight, &leftMin)) return false;
    if (!checkSubtree(w, n.right, x, &n.key, upper, &rightHeight, &rightMin)) return false;
    if (leftHeight != rightHeight) {
        w.fault << "black heights " << leftHeight << " and " << rightHeight << " at " << keyText(n.key);
        return false;
    }
    // Stored minima are compared with ones recomputed from the leaves up: value 5 over a left
    // minimum of 3 and an empty right side needs 3 and INT_MAX, and passes 3 upward.
    if (n.rec.minLeft != leftMin || n.rec.minRight != rightMin) {
        w.fault << "minima " << n.rec.minLeft << "," << n.rec.minRight << " at " << keyText(n.key)
                << ", expected " << leftMin << "," << rightMin;
        return false;
    }
    *blackHeight = leftHeight + (colorOf(n) == 0 ? 1 : 0);
    *minimum = std::min({n.rec.value, leftMin, rightMin});
    return true;
}

// Stops only at the sentinel, so the links must be well formed.
int countBelow(const redBlackTree& tree, uint32_t x) {
    if (x == sentinel) return 0;
    return 1 + countBelow(tree, tree.node(x).left) + countBelow(tree, tree.node(x).right);
}

}  // namespace

std::string checkTree(const redBlackTree& tree) {
    Walk w{tree, {}, false};
    if (tree.root == sentinel) {
        if (tree.lastFound != redBlackTree::noNode) return "lastFound set in an empty tree";
        return "";
    }
    // Tested before the descent, which relies on the sentinel being black when it looks at child
    // colours.
    const nodeType& s = tree.node(sentinel);
    if (s.left != sentinel || s.right != sentinel || colorOf(s) != 0 || s.key.posA != 0 || s.key.posB != 0 ||
        s.rec.value != INT_MAX || s.rec.minLeft != INT_MAX || s.rec.minRight != INT_MAX)
        return "sentinel changed";
    if (tree.root == redBlackTree::noNode) return "no root";
    if (parentOf(tree.node(tree.root)) != redBlackTree::noNode) return "root has a parent";
    if (colorOf(tree.node(tree.root)) != 0) return "root is red";
    int height, minimum;
    if (!checkSubtree(w, tree.root, redBlackTree::noNode, nullptr, nullptr, &height, &minimum))
        return w.fault.str();
    // Meaningful only after a complete descent, since an early return leaves nodes unvisited.
    if (tree.lastFound != redBlackTree::noNode && !w.lastFoundSeen) return "lastFound is not a node of the tree";
    return "";
}

int countNodes(const redBlackTree& tree) { return countBelow(tree, tree.root); }
