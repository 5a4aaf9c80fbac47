#include "search/sparseSearch.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "structures/liveRows.h"
#include "structures/predecessorTree.h"

void searchOccurrences(int m, int n, int k, int t, const matchList* list, int* openMarks,
                       int* closeMarks) {
    (void)t;  // the list alone says which pairs match
    // rowValue[p]: the least value h = c - posA - posB of a handled pair in row p; row 0 only
    // guarantees that a predecessor exists.
    std::unique_ptr<int[]> rowValue(new int[static_cast<size_t>(m) + 2]);
    int* value = rowValue.get();
    value[0] = 0;
    for (int p = 1; p <= m + 1; ++p) value[p] = INT_MAX;

    // The live rows: row 0 and every row whose value is below that of all live rows beneath it.
    predecessorTree live(static_cast<uint32_t>(m));
    live.insert(0);

    // e = k - h - m is formed in 64 bits: h >= -3n - 1, so any 32-bit k keeps its meaning, and a
    // huge k simply closes the interval at n.
    const int64_t reach = static_cast<int64_t>(k) - m;
    const matchNode* terminal = list->tail;
    for (const matchNode* entry = list->head->next; entry != terminal; entry = entry->next) {
        const uint32_t row = static_cast<uint32_t>(entry->posA);
        const int posB = entry->posB;
        // A chain may also start at this pair, which costs posA - 1, a value of -(posB + 1).
        const int h = std::min(value[live.predecessor(row)] - 2, -(posB + 1));
        live.insert(row);
        lowerRow(live, value, row, h);
        // Marked with this pair's h even when the row kept a lower value: the pair that set it
        // marked an interval that starts earlier and ends no earlier, and marks only add up.
        const int64_t e = reach - h;
        if (e >= posB) {
            ++openMarks[posB];
            ++closeMarks[e < n ? static_cast<int>(e) : n];
        }
    }
}
