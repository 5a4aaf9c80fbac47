// The comparison and search block over all transpositions.
#pragma once

// Builds the 513 lists of the global Mt; computes d_ID^t(A, B) by the trie sweep, the tree sweep
// and the dense table (m + n when A or B is empty: no transposition then matches anything) and
// the number of occurrences within distance k by the sparse and the dense search (the dense one
// counts every position of B for an empty A and k >= 0), each timed alone and printed on a line
// of its own, using D (m + 2 rows of n + 2 ints) as scratch; then releases Sigma, M, Mt and the
// mark arrays.
void compareAllTranspositions(const unsigned char* A, const unsigned char* B, int m, int n, int k,
                              int** D);
