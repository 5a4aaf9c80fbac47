#include "search/denseSearch.h"

#include <algorithm>
#include <cstdint>

void searchDP(const unsigned char* A, const unsigned char* B, int m, int n, int k, int** D, int t,
              int* openMarks, int* closeMarks) {
    for (int i = 0; i <= m; ++i) D[i][0] = i;
    // Row 0 is all zero: an occurrence may begin at any position of B at no cost.
    int* first = D[0];
    for (int j = 0; j <= n; ++j) first[j] = 0;

    for (int i = 1; i <= m; ++i) {
        // A[i] + t is formed once per row in 64 bits; outside 0..255 it matches no byte, which
        // -1 expresses without a per-cell range test.
        const int64_t shifted = static_cast<int64_t>(A[i]) + t;
        const int a = shifted >= 0 && shifted <= 255 ? static_cast<int>(shifted) : -1;
        const int* above = D[i - 1];
        int* row = D[i];
        int left = i;
        for (int j = 1; j <= n; ++j) {
            // The mismatch cost 2 comes from the comparison itself, so the loop has no data
            // branch, and only the final min waits on the cell to the left.
            const int diagonal = above[j - 1] + (static_cast<int>(a != B[j]) << 1);
            const int fromAbove = std::min(diagonal, above[j] + 1);
            left = std::min(fromAbove, left + 1);
            row[j] = left;
        }
    }

    // A single position j is the interval [j, j]; adding the comparison keeps this loop free of
    // branches as well.
    const int* last = D[m];
    for (int j = 1; j <= n; ++j) {
        const int hit = static_cast<int>(last[j] <= k);
        openMarks[j] += hit;
        closeMarks[j] += hit;
    }
}
