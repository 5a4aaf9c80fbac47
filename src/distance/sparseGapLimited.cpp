#include "distance/sparseGapLimited.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <new>

#include "distance/gapLimitedResult.h"
#include "rbtree/redBlackTree.h"

namespace tindel::detail {

int processSparseAlpha(const unsigned char* B, int m, int n, const matchList* list,
                       const integerList* Sigma, int alpha) {
    // A local tree: on a throw its destructor still releases the node storage.
    redBlackTree tree;
    recType rec{0, INT_MAX, INT_MAX};
    if (tree.insertNode(keyType{list->head->posA, list->head->posB}, &rec) == rbNoMemory)
        throw std::bad_alloc();

    int cursor = 0;  // the lowest column whose entries are still in the tree
    int last = 0;
    for (const matchNode* entry = list->head->next; entry != nullptr; entry = entry->next) {
        const int p = entry->posA;
        const int e = entry->posB;

        // Columns up to e - alpha - 2 (and below e) have left the window. The bound is formed in
        // 64 bits, so a huge alpha removes nothing and a hugely negative one everything below e.
        const int removeBelow =
            static_cast<int>(std::min<int64_t>(static_cast<int64_t>(e) - alpha - 1, e));
        for (; cursor < removeBelow; ++cursor) {
            if (cursor == 0) {
                tree.deleteNode(keyType{0, 0});
                continue;
            }
            for (const integerNode* q = Sigma[B[cursor]].head; q != nullptr; q = q->next)
                tree.deleteNode(keyType{q->value, cursor});
        }

        // Rows p - alpha - 1 to p - 1, in 64 bits; no posA is negative, so the first row is
        // clamped at 0, and a first row at or past p leaves the range empty.
        const int64_t rowFrom = std::max<int64_t>(0, static_cast<int64_t>(p) - alpha - 1);
        const int below = rowFrom < p ? tree.rangeMin(keyType{static_cast<int>(rowFrom), 0},
                                                      keyType{p - 1, INT_MAX})
                                      : INT_MAX;
        rec.value = below - 2;
        // A key already present keeps its earlier value (rbKeyExists), as the sweep intends.
        if (tree.insertNode(keyType{p, e}, &rec) == rbNoMemory) throw std::bad_alloc();
        last = rec.value;
    }
    tree.makeEmpty();
    return gapLimitedResult(m, n, last);
}

}  // namespace tindel::detail
