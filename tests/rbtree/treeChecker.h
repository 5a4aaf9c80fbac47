// Verifies every invariant of a range-minimum red-black tree; used by the tests only.
#pragma once

#include <string>

#include "rbtree/redBlackTree.h"

// Walks tree and checks search order, exact minLeft/minRight (INT_MAX on an empty side), the
// red-black rules with equal black heights, parent links, that lastFound is noNode or a node of
// the tree, and that the tree's sentinel is unchanged apart from its parent. Reads the tree only.
// Returns an empty string when all hold, else a description of the first fault found.
std::string checkTree(const tindel::detail::redBlackTree& tree);

// Number of nodes of tree (without sentinel).
int countNodes(const tindel::detail::redBlackTree& tree);
