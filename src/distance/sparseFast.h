// Indel distance by a sweep over the match list, with chain values per row of A found
// through a predecessor trie.
#pragma once

#include "matches/matchList.h"

namespace tindel::detail {

// d_ID(A + t, B) for the transposition t whose match list `list` is (only read), in time
// proportional to its entries times log m. Allocates its row values and trie and releases both.
int processSparseFast(int m, int n, const matchList* list);

}  // namespace tindel::detail
