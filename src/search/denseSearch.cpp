#include "search/denseSearch.h"

#include <algorithm>

#include "structures/indelTable.h"

namespace tindel::detail {

void fillSearchTable(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t,
                     const tindel::detail::Cancel& cancel) {
    for (int i = 0; i <= m; ++i) D[i][0] = i;
    // Row 0 is all zero: an occurrence may begin at any position of B at no cost.
    int* first = D[0];
    for (int j = 0; j <= n; ++j) first[j] = 0;
    if (cancel.flag == nullptr) {
        fillIndelTable(A, B, m, n, D, t);
        return;
    }
    // A band of rows at a time, each band the table of its rows below the band above.
    const int rows = static_cast<int>(std::max<long long>(1, (1LL << 22) / (n + 1LL)));
    for (int done = 0; done < m; done += rows) {
        tindel::detail::stopIfRequested(cancel);
        fillIndelTable(A + done, B, std::min(rows, m - done), n, D + done, t);
    }
}

void searchDP(const unsigned char* A, const unsigned char* B, int m, int n, int k, int** D, int t,
              int* openMarks, int* closeMarks) {
    fillSearchTable(A, B, m, n, D, t);

    // A single position j is the interval [j, j]; adding the comparison keeps this loop free of
    // branches as well.
    const int* last = D[m];
    for (int j = 1; j <= n; ++j) {
        const int hit = static_cast<int>(last[j] <= k);
        openMarks[j] += hit;
        closeMarks[j] += hit;
    }
}

}  // namespace tindel::detail
