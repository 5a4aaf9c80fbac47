#include "distance/denseGapLimited.h"

#include <algorithm>
#include <climits>
#include <cstdint>

#include "distance/gapLimitedResult.h"

namespace tindel::detail {

namespace {

// Every window is the whole of the table above and to the left of its entry, so its minimum is
// a prefix minimum: D holds, column by column in the list's order, the least value of the
// rectangle from (0, 0) to each cell. Time m * n + |M| instead of |M| times the window.
int wholeWindows(int m, int n, const matchList* list, int** D) {
    // Column 0 holds the origin's 0 and no entry.
    for (int r = 1; r <= m; ++r) D[r][0] = 0;
    const matchNode* entry = list->head->next;
    for (int j = 1; j <= n; ++j) {
        // The entries of column j read the finished column j - 1 only.
        for (; entry->posB == j; entry = entry->next)
            D[entry->posA][j] = D[entry->posA - 1][j - 1] - 2;
        int above = INT_MAX;
        for (int r = 0; r <= m; ++r) {
            above = std::min({above, D[r][j], D[r][j - 1]});
            D[r][j] = above;
        }
    }
    // The terminal (m + 1, n + 1).
    return gapLimitedResult(m, n, D[m][n] - 2);
}

}  // namespace

int processDPAlpha(int m, int n, const matchList* list, int** D, int alpha) {
    for (int r = 0; r <= m; ++r) std::fill(D[r], D[r] + n + 1, INT_MAX);
    D[0][0] = 0;
    // No gap can be longer than the sequences: an alpha beyond both lengths leaves every window
    // reaching back to row and column 0, as one equal to the longer length does.
    if (alpha >= std::max(m, n)) return wholeWindows(m, n, list, D);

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
