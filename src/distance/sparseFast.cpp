#include "distance/sparseFast.h"

#include <climits>
#include <cstdint>
#include <memory>

#include "structures/liveRows.h"
#include "structures/predecessorTree.h"

namespace tindel::detail {

int processSparseFast(int m, int n, const matchList* list) {
    // rowValue[p]: the best chain value found so far ending in row p; row 0 is the origin.
    std::unique_ptr<int[]> rowValue(new int[static_cast<size_t>(m) + 2]);
    int* value = rowValue.get();
    value[0] = 0;
    for (int p = 1; p <= m + 1; ++p) value[p] = INT_MAX;

    // The live rows: row 0 and every row whose value is below that of all live rows beneath it.
    predecessorTree live(static_cast<uint32_t>(m) + 1);
    live.insert(0);

    for (const matchNode* entry = list->head->next; entry != nullptr; entry = entry->next) {
        const uint32_t row = static_cast<uint32_t>(entry->posA);
        const int chained = value[live.predecessor(row)] - 2;
        live.insert(row);
        lowerRow(live, value, row, chained);
    }
    return static_cast<int>(static_cast<int64_t>(m) + n + value[m + 1] + 2);
}

}  // namespace tindel::detail
