/*
 * Computes both public results with plain quadratic tables, trying t from -255 to 255 and ignoring
 * the requested method. The distance charges for all of b, while the search lets a passage begin
 * anywhere in the text by starting from a row of zeros.
 */
#include "tindel/tindel.h"

#include <algorithm>
#include <cstdlib>

namespace tindel {

namespace {

int plainDistance(Sequence a, Sequence b, int t) {
    std::vector<int> row(b.size() + 1), next(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (std::size_t i = 1; i <= a.size(); ++i) {
        next[0] = static_cast<int>(i);
        for (std::size_t j = 1; j <= b.size(); ++j) {
            // A mismatch costs 2, one deletion and one insertion. The sum a + t is an int, so 255
            // + 1 does not wrap to 0.
            const int diagonal = row[j - 1] + (a[i - 1] + t == b[j - 1] ? 0 : 2);
            next[j] = std::min({diagonal, row[j] + 1, next[j - 1] + 1});
        }
        // row now holds the finished line i; with an empty a it is never swapped and still ends in
        // b.size().
        row.swap(next);
    }
    return row[b.size()];
}

}  // namespace

TranspositionResult transpositionInvariantDistance(Sequence a, Sequence b, Method) {
    TranspositionResult best{static_cast<int>(a.size() + b.size()), 0};
    for (int t = -255; t <= 255; ++t) {
        const int d = plainDistance(a, b, t);
        if (d < best.distance ||
            (d == best.distance && (std::abs(t) < std::abs(best.transposition) ||
                                    (std::abs(t) == std::abs(best.transposition) && t < best.transposition))))
            best = {d, t};
    }
    return best;
}

std::vector<Occurrence> searchOccurrences(Sequence pattern, Sequence text, int k, Method) {
    const std::size_t m = pattern.size(), n = text.size();
    std::vector<Occurrence> found;
    // -1 means no distance within k has been found at that end; 0 cannot serve, being a real
    // distance.
    std::vector<int> least(n + 1, -1), at(n + 1, 0);
    for (int t = -255; t <= 255; ++t) {
        std::vector<int> row(n + 1, 0), next(n + 1);
        for (std::size_t i = 1; i <= m; ++i) {
            next[0] = static_cast<int>(i);
            for (std::size_t j = 1; j <= n; ++j) {
                const int diagonal = row[j - 1] + (pattern[i - 1] + t == text[j - 1] ? 0 : 2);
                next[j] = std::min({diagonal, row[j] + 1, next[j - 1] + 1});
            }
            row.swap(next);
        }
        for (std::size_t j = 1; j <= n; ++j)
            if (row[j] <= k && (least[j] < 0 || row[j] < least[j])) least[j] = row[j], at[j] = t;
    }
    for (std::size_t j = 1; j <= n; ++j)
        if (least[j] >= 0) found.push_back({j, at[j], least[j]});
    return found;
}

}  // namespace tindel
