// Gap-limited indel distance by window minima in the distance table.
#pragma once

#include "matches/matchList.h"

namespace tindel::detail {

// d_ID^alpha(A, B) from the match list of transposition 0 (only read), using rows 0..m+1 and
// columns 0..n+1 of D as scratch (at least m + 2 rows of n + 2 ints). Every entry takes the
// least value of its (alpha + 1) x (alpha + 1) window above and to the left, minus 2.
// Returns m + n + (terminal's value) + 2, or noAlignment (2147483647) when no alignment keeps
// every gap within alpha symbols. An alpha of at least max(m, n) limits nothing: it is taken as
// that length, whose windows all reach back to (0, 0), and their minima come from one pass over
// the table (time m * n + |M|, not |M| * (alpha + 1)^2).
int processDPAlpha(int m, int n, const matchList* list, int** D, int alpha);

}  // namespace tindel::detail
