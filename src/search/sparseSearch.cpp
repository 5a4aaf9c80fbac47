#include "search/sparseSearch.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "structures/liveRows.h"
#include "structures/predecessorTree.h"

namespace tindel::detail {

namespace {

// Gives every matched pair of list, in list order, its least value h = c - posA - posB over the
// alignments of all of A[1..posA] + t with a substring of B that end with the pair, c being their
// cost, and calls visit(posB, h). Such an alignment continued to an end position j >= posB costs
// h + m + j.
template <typename Visit>
void sweepPairs(int m, const matchList* list, Visit visit) {
    // rowValue[p]: the least value h of a handled pair in row p; row 0 only guarantees that a
    // predecessor exists.
    std::unique_ptr<int[]> rowValue(new int[static_cast<size_t>(m) + 2]);
    int* value = rowValue.get();
    value[0] = 0;
    for (int p = 1; p <= m + 1; ++p) value[p] = INT_MAX;

    // The live rows: row 0 and every row whose value is below that of all live rows beneath it.
    predecessorTree live(static_cast<uint32_t>(m));
    live.insert(0);

    const matchNode* terminal = list->tail;
    for (const matchNode* entry = list->head->next; entry != terminal; entry = entry->next) {
        const uint32_t row = static_cast<uint32_t>(entry->posA);
        const int posB = entry->posB;
        // A chain may also start at this pair, which costs posA - 1, a value of -(posB + 1).
        const int h = std::min(value[live.predecessor(row)] - 2, -(posB + 1));
        live.insert(row);
        lowerRow(live, value, row, h);
        visit(posB, h);
    }
}

}  // namespace

void searchOccurrences(int m, int n, int k, int t, const matchList* list, int* openMarks,
                       int* closeMarks) {
    (void)t;  // the list alone says which pairs match
    // e = k - h - m is formed in 64 bits: h >= -3n - 1, so any 32-bit k keeps its meaning, and a
    // huge k simply closes the interval at n.
    const int64_t reach = static_cast<int64_t>(k) - m;
    sweepPairs(m, list, [&](int posB, int h) {
        // Marked with this pair's h even when the row kept a lower value: the pair that set it
        // marked an interval that starts earlier and ends no earlier, and marks only add up.
        const int64_t e = reach - h;
        if (e >= posB) {
            ++openMarks[posB];
            ++closeMarks[e < n ? static_cast<int>(e) : n];
        }
    });
}

void sparseEndDistances(int m, int n, const matchList* list, int* distance) {
    // The least h of each column, then the least over the columns up to j.
    for (int j = 1; j <= n; ++j) distance[j] = INT_MAX;
    sweepPairs(m, list, [&](int posB, int h) { distance[posB] = std::min(distance[posB], h); });
    int least = INT_MAX;
    for (int j = 1; j <= n; ++j) {
        least = std::min(least, distance[j]);
        distance[j] = least == INT_MAX ? INT_MAX : static_cast<int>(static_cast<int64_t>(least) + m + j);
    }
}

}  // namespace tindel::detail
