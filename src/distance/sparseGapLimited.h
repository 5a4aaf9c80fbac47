// Gap-limited indel distance by a sweep over the match list with a range-minimum tree that
// holds only the columns within the gap limit.
#pragma once

#include "matches/matchList.h"

namespace tindel::detail {

// d_ID^alpha(A, B) from the match list of transposition 0 and the position index Sigma it was
// built from (both only read), reading B[1..n]. Same result as processDPAlpha on every input,
// noAlignment (2147483647) when no gap-limited alignment exists. Throws std::bad_alloc when the
// tree runs out of memory.
int processSparseAlpha(const unsigned char* B, int m, int n, const matchList* list,
                       const integerList* Sigma, int alpha);

}  // namespace tindel::detail
