// Indel distance by the full dynamic-programming table.
#pragma once

namespace tindel::detail {

// d_ID(A + t, B) = m + n - 2 * LCS(A + t, B) by the dense table: reads A[1..m] and B[1..n],
// overwrites rows 0..m, columns 0..n of the caller's table D (scratch, at least m + 1 rows of
// n + 1 ints) and returns D[m][n]. A[i] + t == B[j] is compared without wrap-around.
int processDP(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t);

}  // namespace tindel::detail
