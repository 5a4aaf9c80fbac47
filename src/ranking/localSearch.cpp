#include "ranking/localSearch.h"

#include <algorithm>
#include <vector>

namespace tindel {

LocalBest localSearch(Sequence pattern, Sequence text, int t, int cutoff, std::uint8_t* marks) {
    const std::size_t m = pattern.size(), n = text.size();
    if (n == 0) return {static_cast<int>(m), 0};
    std::vector<int> row(n + 1, 0), next(n + 1);
    for (std::size_t i = 1; i <= m; ++i) {
        const int target = pattern[i - 1] + t;
        // Each row in two passes: the cells from the row above (no dependence along the row,
        // so the compiler vectorises it), then the running minimum along the row.
        next[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= n; ++j)
            next[j] = std::min(row[j - 1] + (text[j - 1] == target ? 0 : 2), row[j] + 1);
        int least = next[0];
        for (std::size_t j = 1; j <= n; ++j) {
            next[j] = std::min(next[j], next[j - 1] + 1);
            least = std::min(least, next[j]);
        }
        row.swap(next);
        if (least > cutoff) return {least, 0};
    }
    LocalBest best{row[1], 1};
    for (std::size_t j = 2; j <= n; ++j)
        if (row[j] < best.distance) best = {row[j], j};
    if (marks != nullptr)
        for (std::size_t j = 1; j <= n; ++j)
            if (row[j] <= cutoff) marks[j - 1] = 1;
    return best;
}

}  // namespace tindel
