/*
 * Seeds the table's borders, has fillIndelTable work on it, then reads the distance from the last
 * cell.
 */
#include "distance/denseIndel.h"

#include "structures/indelTable.h"

namespace tindel::detail {

int processDP(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t) {
    // Against an empty prefix, i symbols cost i indels, whatever t is.
    for (int i = 0; i <= m; ++i) D[i][0] = i;
    int* first = D[0];
    for (int j = 0; j <= n; ++j) first[j] = j;
    fillIndelTable(A, B, m, n, D, t);
    return D[m][n];
}

}  // namespace tindel::detail
