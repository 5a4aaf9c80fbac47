// The pruning step shared by the two sweeps that keep a chain value per row of A together with
// the set of live rows in a predecessor trie.
#pragma once

#include <cstdint>

#include "structures/predecessorTree.h"

namespace tindel::detail {

// When candidate is strictly below value[row], sets value[row] to it and erases from live every
// row above row whose value is no lower: such a row can never again be the best one to chain
// from. Otherwise changes nothing. Reads and changes value and live.
inline void lowerRow(predecessorTree& live, int* value, uint32_t row, int candidate) {
    if (candidate >= value[row]) return;
    value[row] = candidate;
    for (uint32_t s = live.successor(row); s < live.size && value[s] >= candidate;
         s = live.successor(row))
        live.erase(s);
}

}  // namespace tindel::detail
