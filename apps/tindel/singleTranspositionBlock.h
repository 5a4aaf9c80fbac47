// The comparison block for transposition 0.
#pragma once

#include "structures/distanceTable.h"

// Computes d_ID(A, B) by the tree sweep, the trie sweep and the dense table and d_ID^alpha(A, B)
// by the tree sweep and the dense table, each timed alone, over the globals M and Sigma; prints
// the two result lines and the timing line (with preprocessingTime first) and flushes.
// Returns the distance table it made for the dense computations (m + 2 rows of n + 2 ints), for
// the block over all transpositions to use again. Throws reportWriteError when standard output
// fails.
tindel::detail::distanceTable compareSingleTransposition(const unsigned char* A,
                                                         const unsigned char* B, int m, int n,
                                                         int alpha, int preprocessingTime);
