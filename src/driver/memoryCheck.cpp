/*
 * Estimates in bytes what a run on A and B takes at its peak, from symbol counts alone, without
 * building a match list. Buffers held together are added up, while those held one after another
 * count by their maximum. Physical memory is read separately.
 */
#include "driver/memoryCheck.h"

#include <unistd.h>

#include <algorithm>

#include "matches/allTranspositions.h"
#include "matches/matchList.h"
#include "rbtree/redBlackTree.h"

int64_t peakMemoryEstimate(const unsigned char* A, const unsigned char* B, int m, int n) {
    int64_t countA[256], countB[256];
    countSymbols(A, m, countA);
    countSymbols(B, n, countB);
    const int64_t rows = static_cast<int64_t>(m) + 2;
    const int64_t columns = static_cast<int64_t>(n) + 2;
    const int64_t entry = sizeof(matchNode);

    int64_t allEntries = 0;
    int64_t largestSlot = 0;
    for (int t = -256; t <= 256; ++t) {
        const int64_t entries = matchListEntries(countA, countB, t);
        allEntries += entries;
        // Slots are swept one at a time, so only the largest needs room for its tree.
        largestSlot = std::max(largestSlot, entries);
    }
    const int64_t listM = matchListEntries(countA, countB, 0) * entry;
    const int64_t index = static_cast<int64_t>(m) * 16;
    // Four bytes a cell and eight a row pointer: m = 3, n = 5 gives 5 * 7 * 4 + 5 * 8 = 180.
    const int64_t table = rows * columns * 4 + rows * 8;
    // A tree sweep holds one node per entry of its list; a trie sweep m + 2 values and 8 (m + 2)
    // bytes of trie at most.
    const int64_t trieSweep = rows * 4 + rows * 8;
    const int64_t singleBlock = std::max(treePoolBytes(listM / entry), table);
    const int64_t allBlock = allEntries * entry + table + 2 * (columns - 1) * 4 +
                             (columns - 1) * 16 + std::max(treePoolBytes(largestSlot), trieSweep);
    return listM + index + std::max(singleBlock, allBlock);
}

int64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    // sysconf gives -1 for a value it cannot tell, which becomes 0 here.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<int64_t>(pages) * pageSize;
}
