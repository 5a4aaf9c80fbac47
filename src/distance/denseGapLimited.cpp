#include "distance/denseGapLimited.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "distance/gapLimitedResult.h"

namespace tindel::detail {

int processDPAlpha(int m, int n, const matchList* list, int** D, int alpha) {
    for (int r = 0; r <= m; ++r) std::fill(D[r], D[r] + n + 1, INT_MAX);
    D[0][0] = 0;

    for (const matchNode* entry = list->head->next; entry != nullptr; entry = entry->next) {
        const int p = entry->posA;
        const int j = entry->posB;
        // The window's first row and column, max(0, x - alpha - 1), in 64 bits so that every
        // alpha keeps its meaning; a first row at or past p leaves the window empty.
        const int64_t rowFrom = std::max<int64_t>(0, static_cast<int64_t>(p) - alpha - 1);
        const int64_t colFrom = std::max<int64_t>(0, static_cast<int64_t>(j) - alpha - 1);
        int best = INT_MAX;
        if (rowFrom < p && colFrom < j) {
            const int colLo = static_cast<int>(colFrom);
            for (int r = static_cast<int>(rowFrom); r < p; ++r) {
                const int* row = D[r];
                for (int c = colLo; c < j; ++c) best = std::min(best, row[c]);
            }
        }
        D[p][j] = best - 2;
    }
    return gapLimitedResult(m, n, D[m + 1][n + 1]);
}

}  // namespace tindel::detail
