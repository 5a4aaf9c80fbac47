// Indel distance by a sweep over the match list, with chain values in a range-minimum tree.
#pragma once

#include "matches/matchList.h"

namespace tindel::detail {

// d_ID(A + t, B) for the transposition t whose match list `list` is (only read): every entry
// after the origin gets the least chain value among the passed entries with a smaller posA,
// minus 2; the result is m + n + (value of the last entry) + 2. Throws std::bad_alloc when the
// tree runs out of memory.
int processSparse(int m, int n, const matchList* list);

}  // namespace tindel::detail
