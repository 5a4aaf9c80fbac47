#include "distance/sparseDistance.h"

#include <climits>
#include <cstdint>
#include <new>

#include "rbtree/redBlackTree.h"

namespace tindel::detail {

int processSparse(int m, int n, const matchList* list) {
    // A local tree: on a throw its destructor still releases the node storage.
    redBlackTree tree;
    recType rec{0, INT_MAX, INT_MAX};
    if (tree.insertNode(keyType{list->head->posA, list->head->posB}, &rec) == rbNoMemory)
        throw std::bad_alloc();

    int last = 0;
    for (const matchNode* entry = list->head->next; entry != nullptr; entry = entry->next) {
        // Every passed entry with a smaller posA, whatever its posB: no posB reaches INT_MAX. The
        // query walks the path of the entry's insertion alongside.
        const keyType key{entry->posA, entry->posB};
        const int below = tree.rangeMin(keyType{0, 0}, keyType{entry->posA - 1, INT_MAX}, key);
        rec.value = below - 2;
        // A key already present keeps its earlier value (rbKeyExists), as the sweep intends.
        if (tree.insertNode(key, &rec) == rbNoMemory)
            throw std::bad_alloc();
        last = rec.value;
    }
    tree.makeEmpty();
    return static_cast<int>(static_cast<int64_t>(m) + n + last + 2);
}

}  // namespace tindel::detail
