#include "matches/allTranspositionLists.h"

#include <cstddef>
#include <vector>

namespace tindel::detail {

namespace {

// Appends to the list of transposition t its pairs column by column, p falling inside each
// column: the positions of A of symbol B[j] - t, which `positions` holds for symbol c, falling,
// from first[c] to first[c + 1] - 1.
void fillSlot(const unsigned char* B, int n, int t, const std::vector<int>& positions,
              const int64_t first[257], matchList* list) {
    for (int j = 1; j <= n; ++j) {
        const int c = static_cast<int>(B[j]) - t;
        if (c < 0 || c > 255) continue;
        for (int64_t i = first[c]; i < first[c + 1]; ++i) appendMatch(list, positions[i], j);
    }
}

}  // namespace

void preProcessAllTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                 matchList* Mt) {
    int64_t countA[256], countB[256];
    countBufferSymbols(A, m, countA);
    countBufferSymbols(B, n, countB);
    int64_t entries[transpositionSlots];
    int slotsWithMatch = 0;
    for (int slot = 0; slot < transpositionSlots; ++slot) {
        entries[slot] = matchListEntries(countA, countB, slotTransposition(slot));
        slotsWithMatch += entries[slot] > 2;
    }
    // One slot after the other, so that each list's pages are written front to back while the
    // kernel's clearing of them (2 MiB at a time, huge pages) is still in the cache; the one
    // pass over all pairs writes up to 513 lists at once, into pages cleared long before, each
    // write a miss (1.6 times its time at 10,000 x 10,000). Each slot reads B once: fewer reads
    // than pairs while the slots with a match are at most m. The positions of A grouped by
    // symbol, falling, those of symbol c from first[c] to first[c + 1] - 1, are made before the
    // lists' mapping, which is then the last thing that may fail.
    const bool slotBySlot = slotsWithMatch > 0 && slotsWithMatch <= m;
    std::vector<int> positions(slotBySlot ? static_cast<std::size_t>(m) : 0);
    int64_t first[257];
    first[0] = 0;
    for (int c = 0; c < 256; ++c) first[c + 1] = first[c] + countA[c];
    if (slotBySlot) {
        int64_t next[256];
        for (int c = 0; c < 256; ++c) next[c] = first[c];
        for (int p = m; p >= 1; --p) positions[static_cast<std::size_t>(next[A[p]]++)] = p;
    }
    startMatchLists(Mt, entries, transpositionSlots);

    if (slotBySlot) {
        for (int slot = 0; slot < transpositionSlots; ++slot)
            if (entries[slot] > 2) fillSlot(B, n, slotTransposition(slot), positions, first, &Mt[slot]);
    } else {
        // A short A against many slots: one pass over all pairs, pair (p, j) to slot
        // B[j] - A[p] + 256, column by column with p falling inside each column, which yields
        // the list order in every slot.
        for (int j = 1; j <= n; ++j) {
            matchList* column = Mt + transpositionSlot(B[j]);
            for (int p = m; p >= 1; --p) appendMatch(column - A[p], p, j);
        }
    }
    for (int i = 0; i < transpositionSlots; ++i) appendMatch(&Mt[i], m + 1, n + 1);
}

void cleanUp(integerList* Sigma, matchList* M, matchList* Mt) {
    releasePositionIndex(Sigma);
    releaseMatchList(M);
    tindel::detail::releaseMatchLists(Mt, transpositionSlots);
}

}  // namespace tindel::detail
