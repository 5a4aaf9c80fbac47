// Fuzzes the range-minimum red-black tree: the input is a sequence of insertions, removals,
// lookups, range queries and whole-tree operations, each checked against a std::map model and
// followed by a full check of the tree's invariants.
//
// Each operation takes 4 bytes: an opcode, then bytes from which keys, values and bounds are
// drawn. Keys come from a small domain (posA -4..59, posB 0..23, and posB INT_MIN or INT_MAX for
// two byte values) so that duplicates, removals of present keys and dense ranges are common.
// Opcodes 0-2 insert, 3 removes, 4 looks up and then removes, 5 looks up, 6 queries a range,
// 7 empties the tree or recomputes all minima.
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "rbtree/redBlackTree.h"
#include "rbtree/treeChecker.h"
#include "require.h"

using namespace tindel::detail;

namespace {

struct KeyLess {
    bool operator()(keyType a, keyType b) const { return keyLess(a, b); }
};
using Model = std::map<keyType, int, KeyLess>;

keyType decodeKey(uint8_t a, uint8_t b) {
    const int posB = b == 0xff ? INT_MAX : b == 0xfe ? INT_MIN : b % 24;
    return keyType{(a & 0x3f) - 4, posB};
}

// Chain values as the sweeps produce them (small negatives, INT_MAX - 2 and just below), and
// the extremes.
int decodeValue(uint8_t v) {
    if (v >= 0xfc) {
        static const int extremes[4] = {INT_MIN, INT_MAX - 3, INT_MAX - 2, INT_MAX};
        return extremes[v - 0xfc];
    }
    return static_cast<int>(v) - 200;
}

int modelRangeMin(const Model& model, keyType lo, keyType hi) {
    int least = INT_MAX;
    for (auto it = model.lower_bound(lo); it != model.end() && keyLess(it->first, hi); ++it)
        least = std::min(least, it->second);
    return least;
}

void checkAll(const redBlackTree& tree, const Model& model) {
    const std::string fault = checkTree(tree);
    if (!fault.empty()) {
        std::fprintf(stderr, "rbtree_fuzz: invariant broken: %s\n", fault.c_str());
        std::abort();
    }
    require(countNodes(tree) == static_cast<int>(model.size()), "node count differs from the model");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    redBlackTree tree;
    Model model;
    for (size_t at = 0; at + 4 <= size; at += 4) {
        const uint8_t op = data[at];
        const keyType key = decodeKey(data[at + 1], data[at + 2]);
        switch (op % 8) {
            case 0:
            case 1:
            case 2: {
                recType rec{decodeValue(data[at + 3]), INT_MAX, INT_MAX};
                const bool present = model.count(key) != 0;
                const int status = tree.insertNode(key, &rec);
                require(status == (present ? rbKeyExists : rbOk), "insertNode status");
                if (!present) {
                    model[key] = rec.value;
                    require(tree.lastFound == redBlackTree::noNode, "lastFound kept after an insertion");
                }
                break;
            }
            case 3:
            case 4: {
                // Opcode 4 looks the key up first, so the removal takes the lastFound shortcut.
                if (op % 8 == 4) {
                    recType rec{};
                    tree.find(key, &rec);
                }
                const bool present = model.erase(key) != 0;
                const uint32_t before = tree.lastFound;
                const int status = tree.deleteNode(key);
                require(status == (present ? rbOk : rbKeyMissing), "deleteNode status");
                require(present ? tree.lastFound == redBlackTree::noNode : tree.lastFound == before,
                        "lastFound after a removal");
                break;
            }
            case 5: {
                recType rec{-7, -8, -9};
                const uint32_t before = tree.lastFound;
                const int status = tree.find(key, &rec);
                const auto it = model.find(key);
                if (it == model.end()) {
                    require(status == rbKeyMissing, "find reports a missing key as present");
                    require(rec.value == -7 && rec.minLeft == -8 && rec.minRight == -9,
                            "find changed the record of a missing key");
                    require(tree.lastFound == before, "find of a missing key moved lastFound");
                } else {
                    require(status == rbOk && rec.value == it->second, "find value");
                    require(tree.lastFound != redBlackTree::noNode &&
                                keyEqual(tree.node(tree.lastFound).key, key) &&
                                rec.minLeft == tree.node(tree.lastFound).rec.minLeft &&
                                rec.minRight == tree.node(tree.lastFound).rec.minRight,
                            "find did not copy the record or set lastFound");
                }
                break;
            }
            case 6: {
                // The upper bound's posB comes from the opcode's spare bits; the sweeps query up
                // to (p - 1, INT_MAX), so the top value stands for INT_MAX.
                const int spare = data[at] >> 3;
                const keyType hi{(data[at + 3] & 0x3f) - 4, spare == 31 ? INT_MAX : spare % 24};
                const uint32_t before = tree.lastFound;
                require(tree.rangeMin(key, hi) == modelRangeMin(model, key, hi), "rangeMin");
                require(tree.lastFound == before, "rangeMin moved lastFound");
                break;
            }
            default:
                if (data[at + 3] & 1) {
                    tree.makeEmpty();
                    model.clear();
                    require(tree.root == redBlackTree::sentinel && tree.lastFound == redBlackTree::noNode, "makeEmpty state");
                } else {
                    tree.updateMinimaAll();
                }
                break;
        }
        checkAll(tree, model);
    }
    tree.makeEmpty();
    return 0;
}
