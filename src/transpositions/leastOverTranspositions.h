// d_ID^t(A, B), the least d_ID(A + t, B) over the transpositions t with a match, by the trie
// sweep, the tree sweep and the dense table: one function per line of the report.
#pragma once

#include "transpositions/slots.h"

namespace tindel::detail {

// Each returns the least distance over every transposition with a transposition reaching it (the
// one of least |t|, the lower on a tie), computing those with a match; m + n and t = 0 when none
// has one, which is exactly when m = 0 or n = 0.

// By processSparseFast over every slot of Mt (the 513 lists of all transpositions, only read)
// that holds a match.
leastDistance sparseFastOverTranspositions(int m, int n, const matchList* Mt);

// By processSparse over every slot of Mt that holds a match. Throws std::bad_alloc when a tree
// runs out of memory.
leastDistance sparseOverTranspositions(int m, int n, const matchList* Mt);

// By processDP for every t of matching (matchingOf gives it), reading A[1..m] and B[1..n] and
// using D (at least m + 1 rows of n + 1 ints) as scratch.
leastDistance denseOverTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                      int** D, const matchingTranspositions& matching);

}  // namespace tindel::detail
