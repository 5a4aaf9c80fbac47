#include "memoryCheck.h"


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"
#include "rbtree/redBlackTree.h"
#include "search/occurrences.h"
#include "structures/machineMemory.h"
#include "structures/predecessorTree.h"

using namespace tindel::detail;

namespace {

// Resident size of the program before it holds any data: code, libraries and stdio buffers
// (2.9 MB measured for the Release build with glibc and libstdc++ on x86-64).
const int64_t programBytes = 3 << 20;

const int64_t pageBytes = 4096;
const int64_t hugePageBytes = 2 << 20;

// What of a run depends on the symbols and not only on the lengths.
struct listStorage {
    int64_t listM;        // bytes of the match list of transposition 0
    int64_t allLists;     // bytes of the 513 lists of all transpositions
    int64_t largestList;  // entries of the longest of those lists
};

// Number of leaves of a predecessor trie over 0..bound: the least power of two above bound,
// 4 for bound 0.
int64_t trieLeaves(int64_t bound) {
    int64_t leaves = 4;
    while (leaves <= bound) leaves *= 2;
    return leaves;
}

// True when the kernel backs any anonymous memory with huge pages where it can (transparent huge
// pages "always"), not only the mappings that ask for them. Read with stdio, which the program
// uses anyway: a file stream would fault in half a megabyte more of the C++ library.
bool hugePagesEverywhere() {
    std::FILE* setting = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (setting == nullptr) return false;
    char modes[128] = "";
    const bool read = std::fgets(modes, sizeof modes, setting) != nullptr;
    std::fclose(setting);
    return read && std::strstr(modes, "[always]") != nullptr;
}

// Every allocation of a run counted once, as the allocator hands it out.
int64_t peakOf(int64_t m, int64_t n, const listStorage& lists, bool everywhere) {
    // Some hundred bytes per pair of positions at most: beyond this the sum would leave 64 bits,
    // and the run any machine.
    if (m * n > INT64_MAX / 128) return INT64_MAX;
    const int64_t rows = m + 2;
    const int64_t buffers = allocatedBytes(m + 2) + allocatedBytes(n + 2);
    const int64_t index = m * allocatedBytes(sizeof(integerNode));
    // The table is one block of rows; of its last row only one cell is ever written: a long row
    // stays untouched, but for the page of that cell.
    const int64_t table =
        allocatedBytes((rows - 1) * (n + 2) * 4) + pageBytes + allocatedBytes(rows * 8);
    const int64_t marks = 2 * allocatedBytes((n + 1) * 4);

    // One at a time: a tree sweep's tree, one node per entry of its list; a trie sweep's value
    // array and trie; an occurrence list, one node per position of B at most. What of them lies
    // on the heap stays with the heap after its release, and the next of them takes it up again;
    // before the tree sweep the heap returns it to the system, so a tree's own mapping comes on
    // top of its own heap blocks only, which stay for the later ones. The sweeps run on lists
    // with a match, of which there are none when A or B is empty; those of the block of
    // transposition 0 end before the table is allocated, and weigh less than it.
    const bool sweeps = m > 0 && n > 0;
    const treeMemory tree = treePeakMemory(lists.largestList);
    const int64_t trie = 2 * trieLeaves(m + 1) * static_cast<int64_t>(sizeof(trieNode));
    const int64_t trieSweep = allocatedBytes(rows * 4) + allocatedBytes(trie);
    const int64_t occurrences =
        allocatedBytes(sizeof(occList)) + (n + 1) * allocatedBytes(sizeof(occNode));
    const int64_t scratch =
        sweeps ? tree.heap + std::max({tree.mapped, trieSweep, occurrences}) : occurrences;

    const int64_t counted =
        buffers + index + lists.listM + lists.allLists + table + marks + scratch;
    // Where all anonymous memory may take huge pages, a partly touched region takes a whole one:
    // the heap's top and the table's last row. (Elsewhere only the lists and the larger tree
    // pools ask for huge pages, and those are counted whole.)
    const int64_t partlyTouched = everywhere ? 2 * hugePageBytes : 0;
    // One per cent more for what the count leaves out: the chunk heads of a tree, pages that the
    // allocator keeps after a release, a C library that rounds a little differently.
    return programBytes + counted + counted / 100 + partlyTouched;
}

}  // namespace

int64_t allocatedBytes(int64_t bytes) { return std::max<int64_t>(32, (bytes + 8 + 15) / 16 * 16); }

int64_t peakMemoryEstimate(const unsigned char* A, const unsigned char* B, int m, int n) {
    int64_t countA[256], countB[256];
    countBufferSymbols(A, m, countA);
    countBufferSymbols(B, n, countB);
    // The lists of all transpositions lie one after the other in whole pages of one mapping, and
    // the build writes every entry. So their mapping is resident in full, whether of small pages
    // or of huge ones, and no further; the list of transposition 0 takes whole pages of its own.
    listStorage lists{matchListBytes(matchListEntries(countA, countB, 0)), 0, 0};
    int64_t entries[transpositionSlots];
    for (int slot = 0; slot < transpositionSlots; ++slot) {
        entries[slot] = matchListEntries(countA, countB, slotTransposition(slot));
        lists.largestList = std::max(lists.largestList, entries[slot]);
    }
    lists.allLists = matchListsBytes(entries, transpositionSlots);
    return peakOf(m, n, lists, hugePagesEverywhere());
}

int64_t leastPeakMemory(int64_t m, int64_t n) {
    // Whatever the symbols, the lists of all transpositions hold every pair of positions once
    // and two framing entries each; the list of transposition 0 may hold only those two, and
    // the longest list may be too short for its tree to outweigh the other scratch.
    const int64_t entry = sizeof(matchNode);
    const listStorage lists{matchListBytes(2), (m * n + 2 * transpositionSlots) * entry, 2};
    return peakOf(m, n, lists, false);
}

void checkMemory(int64_t needed) {
    const int64_t available = physicalMemory();
    if (available > 0 && needed > available)
        throw runTooLarge("the run needs about " + std::to_string(needed) +
                          " bytes of memory, the machine has " + std::to_string(available));
}
