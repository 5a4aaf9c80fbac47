#include "distance/denseIndel.h"

#include <algorithm>
#include <cstdint>

int processDP(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t) {
    for (int i = 0; i <= m; ++i) D[i][0] = i;
    int* first = D[0];
    for (int j = 0; j <= n; ++j) first[j] = j;

    for (int i = 1; i <= m; ++i) {
        // A[i] + t is formed once per row in 64 bits; outside 0..255 it matches no byte, which
        // -1 expresses without a per-cell range test.
        const int64_t shifted = static_cast<int64_t>(A[i]) + t;
        const int a = shifted >= 0 && shifted <= 255 ? static_cast<int>(shifted) : -1;
        const int* above = D[i - 1];
        int* row = D[i];
        int left = i;
        for (int j = 1; j <= n; ++j) {
            // Mismatch cost 2 computed from the comparison, so the loop has no data branch.
            const int diagonal = above[j - 1] + (static_cast<int>(a != B[j]) << 1);
            left = std::min(std::min(diagonal, above[j] + 1), left + 1);
            row[j] = left;
        }
    }
    return D[m][n];
}
