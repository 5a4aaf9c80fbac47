#include "ranking/localSearch.h"

#include <algorithm>

#include "structures/indelTable.h"

namespace tindel {

std::vector<unsigned char> padded(Sequence sequence) {
    std::vector<unsigned char> buffer(sequence.size() + 2, 0);
    std::copy(sequence.begin(), sequence.end(), buffer.begin() + 1);
    return buffer;
}

LocalBest localSearch(const unsigned char* A, int m, const unsigned char* B, int n, int t,
                      int cutoff, std::uint8_t* marks) {
    if (n == 0) return {m, 0};
    // Row i - 1 and row i of the table; row 0 all zero.
    std::vector<int> above(static_cast<std::size_t>(n) + 1, 0),
        row(static_cast<std::size_t>(n) + 1);
    for (int i = 1; i <= m; ++i) {
        // The dense tables' recurrence for the one row i: a table of rows "i - 1" and "i" over
        // A[i], whose column 0 is i.
        row[0] = i;
        int* rows[2] = {above.data(), row.data()};
        fillIndelTable(A + i - 1, B, 1, n, rows, t);
        above.swap(row);
        if (*std::min_element(above.begin(), above.end()) > cutoff)
            return {*std::min_element(above.begin(), above.end()), 0};
    }
    LocalBest best{above[1], 1};
    for (int j = 2; j <= n; ++j)
        if (above[j] < best.distance) best = {above[j], static_cast<std::size_t>(j)};
    if (marks != nullptr)
        for (int j = 1; j <= n; ++j)
            if (above[j] <= cutoff) marks[j - 1] = 1;
    return best;
}

}  // namespace tindel
