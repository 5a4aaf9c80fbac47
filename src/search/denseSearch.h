// Approximate search by the dense table with a free start in B.
#pragma once

#include "structures/cancel.h"

namespace tindel::detail {

// Fills rows 0..m, columns 0..n of D (scratch, at least m + 1 rows of n + 1 ints) with the
// free-start table of A + t against B: D[m][j] is then the least indel distance between A[1..m]
// + t and a substring of B ending at j, the empty substring included. Reads A[1..m], B[1..n].
// Stops with tindel::detail::Cancelled, every few million cells, once cancel is requested.
void fillSearchTable(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t,
                     const tindel::detail::Cancel& cancel = {});

// Marks every end position j of B at which some substring of B ending at j lies within indel
// distance k of A + t: adds 1 to openMarks[j] and closeMarks[j]. Reads A[1..m] and B[1..n],
// uses rows 0..m, columns 0..n of D as scratch (fillSearchTable). Marks are added, nothing is
// cleared.
void searchDP(const unsigned char* A, const unsigned char* B, int m, int n, int k, int** D, int t,
              int* openMarks, int* closeMarks);

}  // namespace tindel::detail
