// Range-minimum red-black tree: worked examples, a randomised comparison against std::map, ordered
// fills and drains, emptying and reuse, and the recomputation of minima.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "rbtree/redBlackTree.h"
#include "treeChecker.h"

using namespace tindel::detail;

namespace {

// Gives the model the tree's own order, so the map treats two keys as the same exactly when
// keyLess puts neither before the other, and walking the map yields the keys in tree order.
struct KeyOrder {
    bool operator()(keyType a, keyType b) const { return keyLess(a, b); }
};
using Model = std::map<keyType, int, KeyOrder>;

std::string text(keyType k) { return std::string("(") + std::to_string(k.posA) + "," + std::to_string(k.posB) + ")"; }

// Both minima start at INT_MAX, the minimum of an empty side. The returned status lets callers
// tell a stored key (rbOk) from a duplicate (rbKeyExists).
int insertKey(redBlackTree& tree, keyType key, int value) {
    recType rec{value, INT_MAX, INT_MAX};
    return tree.insertNode(key, &rec);
}

const uint32_t sentinel = redBlackTree::sentinel;
const uint32_t noNode = redBlackTree::noNode;

// The index of the node holding key, by a plain walk that leaves lastFound alone; noNode when
// absent.
uint32_t indexOf(const redBlackTree& tree, keyType key) {
    // tree.find would be the shorter way, but it moves lastFound, and several tests compare
    // lastFound with the index computed here.
    uint32_t x = tree.root;
    // The sentinel test has to come first: it ends the walk for an absent key before the
    // sentinel's key is compared.
    while (x != sentinel && !keyEqual(tree.node(x).key, key))
        x = keyLess(key, tree.node(x).key) ? tree.node(x).left : tree.node(x).right;
    return x == sentinel ? noNode : x;
}

// The node holding key; null when absent.
const nodeType* nodeOf(const redBlackTree& tree, keyType key) {
    const uint32_t x = indexOf(tree, key);
    return x == noNode ? nullptr : &tree.node(x);
}

// Least value over lo <= k < hi in the model, by visiting every key.
int modelRangeMin(const Model& model, keyType lo, keyType hi) {
    // INT_MAX stays when no key lies in the range, including when lo is not below hi, which is
    // also what rangeMin has to return then.
    int r = INT_MAX;
    for (const auto& [key, value] : model)
        if (!keyLess(key, lo) && keyLess(key, hi)) r = std::min(r, value);
    return r;
}

// Keys, values, colours and minima in pre-order, with markers for empty sides: equal strings
// mean equal trees.
std::string shape(const redBlackTree& tree, uint32_t x) {
    // A tree holding only (4,4) with value 7 gives "[(4,4) 7 0 2147483647 2147483647 . .]". Node
    // indices are left out on purpose, so two trees whose nodes lie at different places in their
    // pools can still compare equal.
    if (x == sentinel) return ".";
    const nodeType& n = tree.node(x);
    return std::string("[") + text(n.key) + " " + std::to_string(n.rec.value) + " " + std::to_string(colorOf(n)) + " " +
           std::to_string(n.rec.minLeft) + " " + std::to_string(n.rec.minRight) + " " + shape(tree, n.left) +
           " " + shape(tree, n.right) + "]";
}
std::string shape(const redBlackTree& tree) { return shape(tree, tree.root); }

// Gathers node indices rather than keys, so that a test can tell whether the same nodes are in use
// again after the tree was emptied and refilled.
void collectNodes(const redBlackTree& tree, uint32_t x, std::set<uint32_t>* nodes) {
    if (x == sentinel) return;
    nodes->insert(x);
    collectNodes(tree, tree.node(x).left, nodes);
    collectNodes(tree, tree.node(x).right, nodes);
}

// The negative cases pin down a signed comparison: taken as unsigned, -1 would be the largest
// value and (-1,7) would sort after (0,0). The equal pair checks that the order is strict, as
// std::map requires of KeyOrder.
TEST(KeyOrder, IsLexicographicAndSigned) {
    EXPECT_TRUE(keyLess({4, 2}, {4, 3}));
    EXPECT_TRUE(keyLess({4, 3}, {5, 0}));
    EXPECT_TRUE(keyLess({-1, 7}, {0, 0}));
    EXPECT_TRUE(keyLess({0, -1}, {0, 0}));
    EXPECT_FALSE(keyLess({4, 3}, {4, 3}));
    EXPECT_FALSE(keyLess({5, 0}, {4, 9}));
}

// One step of a worked example. Duplicates and absent keys are written as ordinary steps whose
// expected status is rbKeyExists or rbKeyMissing.
struct Op {
    char kind;  // 'i' insert, 'd' delete
    keyType key;
    int value;   // for an insertion
    int status;  // expected return
};
// Expected contents of one node after the last step. minLeft and minRight are the least values in
// the whole left and right subtrees, not just in the children. Colour 0 is black and 1 red, as in
// the three-key case with its root and two leaves.
struct NodeExpect {
    keyType key;
    int value, minLeft, minRight;
    int color;  // -1: not checked
};
// The range is half-open: a key equal to lo counts and one equal to hi does not.
struct QueryExpect {
    keyType lo, hi;
    int result;
};
// rootKey is compared only when empty is false; the cases that end empty carry {0, 0} there as a
// filler.
struct ExampleCase {
    const char* name;
    std::vector<Op> ops;
    bool empty;  // the tree must end empty
    keyType rootKey;
    std::vector<NodeExpect> nodes;
    std::vector<QueryExpect> queries;
};

const int inf = INT_MAX;

// Keys (1,0) to (7,0) get the values 9 down to 3, so the least value of a range sits at its
// largest key. Rebalancing leaves (2,0) at the root with only (1,0) on its left, hence its minima
// 9 and 3.
std::vector<Op> ascendingSeven() {
    std::vector<Op> ops;
    for (int k = 1; k <= 7; ++k) ops.push_back({'i', {k, 0}, 10 - k, rbOk});
    return ops;
}

// The first list is taken by value, so extending it leaves shared lists such as chainKeys as they
// were.
std::vector<Op> withOps(std::vector<Op> ops, const std::vector<Op>& more) {
    ops.insert(ops.end(), more.begin(), more.end());
    return ops;
}

// The third key lies between the first two, so rebalancing lifts (1,2) to the root, and the next
// two insertions leave it there. Removing (2,2) and then (0,0) empties the left side and makes
// (3,1) the root.
const std::vector<Op> chainKeys = {
    {'i', {0, 0}, 0, rbOk}, {'i', {3, 1}, -2, rbOk}, {'i', {1, 2}, -2, rbOk},
    {'i', {2, 2}, -4, rbOk}, {'i', {3, 3}, -6, rbOk},
};

// Expected roots, minima and answers are fixed by hand. For a removal with two children, take
// (4,0) out of the seven ascending keys: (5,0) moves into its node with value 5, its left minimum
// is 7 from (3,0), and its right minimum is 3, the lesser of 4 and 3 from (6,0) and (7,0).
TEST(RedBlackTree, WorkedExamples) {
    const std::vector<ExampleCase> cases = {
        {"insert into empty tree", {{'i', {4, 4}, 7, rbOk}}, false, {4, 4}, {{{4, 4}, 7, inf, inf, 0}}, {}},
        {"three keys rotate left at the first",
         {{'i', {1, 0}, 5, rbOk}, {'i', {2, 0}, 3, rbOk}, {'i', {3, 0}, 7, rbOk}},
         false,
         {2, 0},
         {{{2, 0}, 3, 5, 7, 0}, {{1, 0}, 5, inf, inf, 1}, {{3, 0}, 7, inf, inf, 1}},
         {}},
        {"seven ascending keys",
         ascendingSeven(),
         false,
         {2, 0},
         {{{2, 0}, 8, 9, 3, 0}},
         {{{4, 0}, {6, 0}, 5}, {{4, 0}, {4, 1}, 6}, {{0, 0}, {8, 0}, 3}, {{2, 0}, {3, 0}, 8}}},
        {"duplicate keeps the first value",
         {{'i', {1, 0}, 5, rbOk}, {'i', {1, 0}, -9, rbKeyExists}},
         false,
         {1, 0},
         {{{1, 0}, 5, inf, inf, 0}},
         {{{0, 0}, {9, 0}, 5}}},
        {"removing a leaf empties its parent's side",
         {{'i', {5, 0}, 10, rbOk}, {'i', {2, 0}, 20, rbOk}, {'i', {8, 0}, 30, rbOk}, {'i', {3, 0}, 1, rbOk},
          {'d', {3, 0}, 0, rbOk}},
         false,
         {5, 0},
         {{{2, 0}, 20, inf, inf, -1}, {{5, 0}, 10, 20, 30, 0}},
         {{{0, 0}, {9, 0}, 10}}},
        {"removing the right child of the root",
         {{'i', {1, 0}, 4, rbOk}, {'i', {2, 0}, 1, rbOk}, {'d', {2, 0}, 0, rbOk}},
         false,
         {1, 0},
         {{{1, 0}, 4, inf, inf, 0}},
         {{{0, 0}, {9, 0}, 4}}},
        {"removing a node with two children moves the successor's key into it",
         withOps(ascendingSeven(), {{'d', {4, 0}, 0, rbOk}}),
         false,
         {2, 0},
         {{{2, 0}, 8, 9, 3, 0}, {{5, 0}, 5, 7, 3, -1}},
         {{{4, 0}, {5, 0}, inf}, {{4, 0}, {6, 0}, 5}}},
        {"removing the only key", {{'i', {1, 1}, 3, rbOk}, {'d', {1, 1}, 0, rbOk}}, true, {0, 0}, {}, {}},
        {"removing from an empty tree", {{'d', {1, 1}, 0, rbKeyMissing}}, true, {0, 0}, {},
         {{{INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, inf}}},
        {"removing an absent key",
         {{'i', {1, 0}, 4, rbOk}, {'d', {1, 1}, 0, rbKeyMissing}, {'d', {0, 9}, 0, rbKeyMissing}},
         false,
         {1, 0},
         {{{1, 0}, 4, inf, inf, 0}},
         {}},
        {"range bounds equal to keys",
         {{'i', {1, 0}, 0, rbOk}, {'i', {2, 0}, 5, rbOk}},
         false,
         {1, 0},
         {{{1, 0}, 0, inf, 5, 0}, {{2, 0}, 5, inf, inf, 1}},
         {{{1, 0}, {3, 0}, 0}, {{1, 0}, {2, 0}, 0}, {{2, 0}, {2, 1}, 5}, {{0, 0}, {1, 0}, inf},
          {{2, 0}, {2, 0}, inf}}},
        {"ranges by posA as the sweeps ask them",
         chainKeys,
         false,
         {1, 2},
         {},
         {{{0, 0}, {2, INT_MAX}, -4},
          {{0, 0}, {1, INT_MAX}, -2},
          {{2, 0}, {3, INT_MAX}, -6},
          {{-3, 0}, {1, INT_MAX}, -2},
          {{-3, 0}, {0, INT_MAX}, 0},
          {{3, 0}, {1, 0}, inf},
          {{3, 3}, {0, 0}, inf}}},
        {"range queries after removals",
         withOps(chainKeys, {{'d', {2, 2}, 0, rbOk}, {'d', {0, 0}, 0, rbOk}}),
         false,
         {3, 1},
         {},
         {{{0, 0}, {2, INT_MAX}, -2}, {{-5, 0}, {0, INT_MAX}, inf}, {{0, 0}, {9, 0}, -6}}},
    };
    for (const ExampleCase& c : cases) {
        SCOPED_TRACE(c.name);
        redBlackTree tree;
        for (const Op& op : c.ops) {
            const int status = op.kind == 'i' ? insertKey(tree, op.key, op.value) : tree.deleteNode(op.key);
            EXPECT_EQ(status, op.status) << op.kind << " " << text(op.key);
            // No find runs in this loop, so lastFound must still be noNode after insertions,
            // duplicates, and removals that succeed or fail.
            EXPECT_EQ(tree.lastFound, noNode);
            // Checked after each step, so that a failure points to the operation that broke the
            // tree and not to a later one.
            ASSERT_EQ(checkTree(tree), "");
        }
        if (c.empty) {
            EXPECT_EQ(tree.root, sentinel);
        } else {
            // Fatal on purpose: the next line reads the root's key, which means nothing when the
            // root is the sentinel.
            ASSERT_NE(tree.root, sentinel);
            EXPECT_TRUE(keyEqual(tree.node(tree.root).key, c.rootKey)) << text(tree.node(tree.root).key);
        }
        for (const NodeExpect& e : c.nodes) {
            const nodeType* n = nodeOf(tree, e.key);
            ASSERT_NE(n, nullptr) << text(e.key);
            EXPECT_EQ(n->rec.value, e.value) << text(e.key);
            EXPECT_EQ(n->rec.minLeft, e.minLeft) << text(e.key);
            EXPECT_EQ(n->rec.minRight, e.minRight) << text(e.key);
            if (e.color >= 0) {
                EXPECT_EQ(static_cast<int>(colorOf(*n)), e.color) << text(e.key);
            }
        }
        for (const QueryExpect& q : c.queries)
            EXPECT_EQ(tree.rangeMin(q.lo, q.hi), q.result) << text(q.lo) << " " << text(q.hi);
        tree.makeEmpty();
    }
}

TEST(RedBlackTree, FindCopiesTheRecordAndLeavesItOnAMiss) {
    redBlackTree tree;
    for (const Op& op : ascendingSeven()) insertKey(tree, op.key, op.value);
    // Three distinct values that differ from the stored record, so a field that find fails to copy
    // shows up.
    recType rec{1, 2, 3};
    EXPECT_EQ(tree.find({2, 0}, &rec), rbOk);
    EXPECT_EQ(rec.value, 8);
    EXPECT_EQ(rec.minLeft, 9);
    EXPECT_EQ(rec.minRight, 3);
    EXPECT_EQ(tree.lastFound, indexOf(tree, {2, 0}));

    // The hit above overwrote the record, so it is filled again before checking that a miss writes
    // nothing to it.
    rec = {1, 2, 3};
    EXPECT_EQ(tree.find({2, 1}, &rec), rbKeyMissing);
    EXPECT_EQ(rec.value, 1);
    EXPECT_EQ(rec.minLeft, 2);
    EXPECT_EQ(rec.minRight, 3);
    // The miss must leave lastFound on the earlier hit, not reset it.
    EXPECT_EQ(tree.lastFound, indexOf(tree, {2, 0}));
    tree.makeEmpty();
}

TEST(RedBlackTree, DeleteAfterFindOfTheSameAndOfAnotherKey) {
    // Both trees get the same insertions. Only one removes after a find, so any difference between
    // the shortcut through lastFound and the ordinary search shows as a different shape.
    redBlackTree plain, found;
    for (const Op& op : ascendingSeven()) {
        insertKey(plain, op.key, op.value);
        insertKey(found, op.key, op.value);
    }
    // (4, 0) has two children, so the shortcut must lead to the node whose contents are replaced.
    recType rec;
    ASSERT_EQ(found.find({4, 0}, &rec), rbOk);
    // Kept because a successful removal resets lastFound. Afterwards this same index must hold
    // (5,0), whose contents moved up to replace (4,0).
    const uint32_t held = found.lastFound;
    EXPECT_EQ(found.deleteNode({4, 0}), rbOk);
    EXPECT_EQ(plain.deleteNode({4, 0}), rbOk);
    EXPECT_EQ(found.lastFound, noNode);
    EXPECT_TRUE(keyEqual(found.node(held).key, {5, 0}));
    EXPECT_EQ(shape(found), shape(plain));
    EXPECT_EQ(checkTree(found), "");

    // Here lastFound points at (1,0) while (6,0) is removed, so deleteNode must not take the
    // remembered node without matching its key. Seven keys less two removals leave five.
    ASSERT_EQ(found.find({1, 0}, &rec), rbOk);
    EXPECT_EQ(found.deleteNode({6, 0}), rbOk);
    EXPECT_EQ(found.lastFound, noNode);
    EXPECT_EQ(nodeOf(found, {6, 0}), nullptr);
    EXPECT_NE(nodeOf(found, {1, 0}), nullptr);
    EXPECT_EQ(countNodes(found), 5);
    EXPECT_EQ(checkTree(found), "");

    // A failed removal after a find keeps lastFound.
    ASSERT_EQ(found.find({1, 0}, &rec), rbOk);
    EXPECT_EQ(found.deleteNode({6, 0}), rbKeyMissing);
    EXPECT_EQ(found.lastFound, indexOf(found, {1, 0}));
    plain.makeEmpty();
    found.makeEmpty();
}

// posA is drawn from posALow to posAHigh and posB from 0 to posBHigh. The first case has only 16 *
// 4 = 64 keys, so duplicates are frequent; the second has 3000 * 41 = 123000, so the tree mostly
// grows.
struct RandomCase {
    const char* name;
    unsigned seed;
    int operations;
    int posALow, posAHigh, posBHigh;  // key space
    int insertShare, deleteShare;     // percent of operations; the rest finds and queries
};

// Runs the same operations on the tree and on the map, comparing each result and checking the
// tree's structure after each step, finds and queries included.
TEST(RedBlackTree, AgreesWithAMapOverRandomOperations) {
    const std::vector<RandomCase> cases = {
        {"small key space, many duplicates", 1, 20000, -3, 12, 3, 40, 35},
        {"growing tree", 2, 8000, 1, 3000, 40, 60, 15},
        {"balanced churn", 3, 20000, 0, 200, 5, 35, 35},
    };
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(c.seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        // Braces evaluate their elements left to right, so posA is drawn before posB. With
        // function-call parentheses the order would be open, and the sequence for a seed could
        // differ between compilers.
        auto randomKey = [&] { return keyType{pick(c.posALow, c.posAHigh), pick(0, c.posBHigh)}; };
        // Bounds go past the key space on purpose: posA by two on either side, posB one above its
        // highest. One draw in ten has posB INT_MAX, which as an upper bound takes in all keys of
        // that posA, and one in ten has -1, which lies below them. lo may exceed hi; both sides
        // must then give INT_MAX.
        auto randomBound = [&] {
            const int kind = pick(0, 9);
            const int posB = kind == 0 ? INT_MAX : kind == 1 ? -1 : pick(0, c.posBHigh + 1);
            return keyType{pick(c.posALow - 2, c.posAHigh + 2), posB};
        };
        redBlackTree tree;
        Model model;
        for (int step = 0; step < c.operations; ++step) {
            const int roll = pick(0, 99);
            std::string what;
            if (roll < c.insertShare) {
                const keyType key = randomKey();
                const int value = pick(-1000, 1000);
                what = "insert " + text(key);
                // Worked out before the model changes. emplace below leaves an existing entry
                // alone, matching the tree, which keeps the first value of a duplicate key.
                const int expected = model.count(key) ? rbKeyExists : rbOk;
                ASSERT_EQ(insertKey(tree, key, value), expected) << what;
                model.emplace(key, value);
            } else if (roll < c.insertShare + c.deleteShare) {
                // Half of the removals follow a find of the same key, to take the shortcut.
                const keyType key = randomKey();
                what = "delete " + text(key);
                // If the key is absent, this find leaves lastFound as it was, so the removal may
                // also run while an older key is remembered.
                if (pick(0, 1) == 1) {
                    recType rec;
                    tree.find(key, &rec);
                }
                const int expected = model.count(key) ? rbOk : rbKeyMissing;
                ASSERT_EQ(tree.deleteNode(key), expected) << what;
                model.erase(key);
            } else if (roll < c.insertShare + c.deleteShare + (100 - c.insertShare - c.deleteShare) / 2) {
                const keyType key = randomKey();
                what = "find " + text(key);
                recType rec{7, 7, 7};
                const auto it = model.find(key);
                ASSERT_EQ(tree.find(key, &rec), it != model.end() ? rbOk : rbKeyMissing) << what;
                if (it != model.end()) {
                    EXPECT_EQ(rec.value, it->second) << what;
                    EXPECT_EQ(tree.lastFound, indexOf(tree, key)) << what;
                } else {
                    EXPECT_EQ(rec.value, 7) << what;
                }
            } else {
                const keyType lo = randomBound(), hi = randomBound();
                what = "rangeMin " + text(lo) + " " + text(hi);
                ASSERT_EQ(tree.rangeMin(lo, hi), modelRangeMin(model, lo, hi)) << what;
            }
            ASSERT_EQ(checkTree(tree), "") << "after " << what << " at step " << step;
            // The structure check does not compare with the model, so a lost or surplus node is
            // caught by the count.
            ASSERT_EQ(countNodes(tree), static_cast<int>(model.size())) << what;
        }
        tree.makeEmpty();
    }
}

// Fills and drains at one end push the rebalancing steadily to one side, which random keys seldom
// do; the four combinations cover both directions of each.
TEST(RedBlackTree, OrderedFillsAndDrains) {
    const int count = 300;
    for (int fill = 0; fill < 2; ++fill) {
        for (int drain = 0; drain < 2; ++drain) {
            SCOPED_TRACE(std::string(fill ? "descending" : "ascending") + " fill, " +
                         (drain ? "descending" : "ascending") + " drain");
            redBlackTree tree;
            Model model;
            std::mt19937 rng(40 + fill * 2 + drain);
            for (int i = 0; i < count; ++i) {
                // posA differs for each i, so no insertion meets a duplicate and posA alone
                // decides the order. A descending fill starts at 300 and ends at 1.
                const keyType key{fill ? count - i : i + 1, i % 3};
                const int value = std::uniform_int_distribution<int>(-500, 500)(rng);
                ASSERT_EQ(insertKey(tree, key, value), rbOk);
                model.emplace(key, value);
                ASSERT_EQ(checkTree(tree), "");
                ASSERT_EQ(tree.rangeMin({0, 0}, {count + 1, 0}), modelRangeMin(model, {0, 0}, {count + 1, 0}));
            }
            // The keys are copied out first because the loop below erases from the model while it
            // goes through them.
            std::vector<keyType> keys;
            for (const auto& entry : model) keys.push_back(entry.first);
            if (drain) std::reverse(keys.begin(), keys.end());
            for (const keyType key : keys) {
                ASSERT_EQ(tree.deleteNode(key), rbOk) << text(key);
                model.erase(key);
                ASSERT_EQ(checkTree(tree), "") << "after removing " << text(key);
                ASSERT_EQ(tree.rangeMin({0, 0}, {count + 1, 0}), modelRangeMin(model, {0, 0}, {count + 1, 0}));
            }
            EXPECT_EQ(tree.root, sentinel);
            tree.makeEmpty();
        }
    }
}

TEST(RedBlackTree, MakeEmptyReleasesEveryNodeOnceForReuse) {
    redBlackTree tree;
    tree.makeEmpty();
    EXPECT_EQ(tree.root, sentinel);
    EXPECT_EQ(tree.lastFound, noNode);
    EXPECT_EQ(checkTree(tree), "");

    // Keys in the order of a sweep: increasing posB, decreasing posA within one posB.
    std::mt19937 rng(7);
    std::vector<keyType> keys;
    // Within one posB, posA starts at 50 and falls by 1 to 6 per key, so the keys are all distinct
    // and each insertion must return rbOk.
    for (int posB = 1; posB <= 100; ++posB)
        for (int posA = 50; posA >= 1; posA -= std::uniform_int_distribution<int>(1, 6)(rng))
            keys.push_back({posA, posB});
    for (const keyType key : keys) ASSERT_EQ(insertKey(tree, key, -key.posB), rbOk);
    ASSERT_EQ(checkTree(tree), "");
    std::set<uint32_t> before;
    collectNodes(tree, tree.root, &before);
    recType rec;
    // Sets lastFound to a real node, so the later check for noNode shows that makeEmpty cleared
    // it.
    ASSERT_EQ(tree.find(keys[keys.size() / 2], &rec), rbOk);

    tree.makeEmpty();
    EXPECT_EQ(tree.root, sentinel);
    EXPECT_EQ(tree.lastFound, noNode);
    for (const keyType key : keys) EXPECT_EQ(tree.find(key, &rec), rbKeyMissing);

    // A node released twice would be handed out twice, and one not released would leave a
    // node of fresh memory in the refilled tree: the same number of keys must reuse exactly
    // the same nodes.
    for (const keyType key : keys) ASSERT_EQ(insertKey(tree, {key.posB, key.posA}, key.posA), rbOk);
    EXPECT_EQ(checkTree(tree), "");
    std::set<uint32_t> after;
    collectNodes(tree, tree.root, &after);
    EXPECT_EQ(after, before);
    int least = INT_MAX;
    for (const keyType key : keys) least = std::min(least, key.posA);
    EXPECT_EQ(tree.rangeMin({0, 0}, {INT_MAX, 0}), least);
    tree.makeEmpty();
}

TEST(RedBlackTree, UpdateMinimaAllRestoresExactMinima) {
    redBlackTree tree;
    // On an empty tree there is nothing to recompute, and the call must leave it valid.
    tree.updateMinimaAll();
    EXPECT_EQ(checkTree(tree), "");

    std::mt19937 rng(11);
    // Keys may repeat among the 2001 possible ones; the status is ignored because a duplicate
    // leaves the tree unchanged.
    for (int i = 0; i < 500; ++i)
        insertKey(tree, {std::uniform_int_distribution<int>(0, 2000)(rng), 0},
                  std::uniform_int_distribution<int>(-100, 100)(rng));
    // Insertion already keeps the minima exact, so recomputing them must change nothing. This
    // string is also the target after the minima are spoiled.
    const std::string exact = shape(tree);
    tree.updateMinimaAll();
    EXPECT_EQ(shape(tree), exact);

    // Spoil the minima of the root, of its children and of some deeper nodes.
    auto left = [&](uint32_t x) { return tree.node(x).left; };
    auto right = [&](uint32_t x) { return tree.node(x).right; };
    const uint32_t r = tree.root;
    // The spoiled nodes include parents together with their own children, so a parent can only be
    // restored once the minima below it are right again.
    const std::vector<uint32_t> spoiled = {r, left(r), right(r), right(left(r)), left(left(right(r)))};
    for (const uint32_t x : spoiled) {
        // The sentinel stands for all empty sides at once, so writing minima into it would disturb
        // more than one place.
        if (x == sentinel) continue;
        // All values lie between -100 and 100, so one minimum is made too low and the other too
        // high; a recomputation that only ever lowered minima would leave the first one wrong.
        tree.node(x).rec.minLeft = -12345;
        tree.node(x).rec.minRight = 999999;
    }
    // Confirms that the checker notices the damage; otherwise its empty answer after the repair
    // would prove nothing.
    ASSERT_NE(checkTree(tree), "");
    tree.updateMinimaAll();
    EXPECT_EQ(checkTree(tree), "");
    // Comparing the whole shape also shows that the keys, values, colours and links were left as
    // they were.
    EXPECT_EQ(shape(tree), exact);
    tree.makeEmpty();
}

}  // namespace
