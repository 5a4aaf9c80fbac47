#include "matches/allTranspositionLists.h"

namespace tindel::detail {

void preProcessAllTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                 matchList* Mt) {
    int64_t countA[256], countB[256];
    countBufferSymbols(A, m, countA);
    countBufferSymbols(B, n, countB);
    int64_t entries[transpositionSlots];
    for (int slot = 0; slot < transpositionSlots; ++slot)
        entries[slot] = matchListEntries(countA, countB, slotTransposition(slot));
    startMatchLists(Mt, entries, transpositionSlots);

    // Column by column with p falling inside each column yields the list order in every slot.
    for (int j = 1; j <= n; ++j) {
        matchList* column = Mt + transpositionSlot(B[j]);
        for (int p = m; p >= 1; --p) appendMatch(column - A[p], p, j);
    }
    for (int i = 0; i < transpositionSlots; ++i) appendMatch(&Mt[i], m + 1, n + 1);
}

void cleanUp(integerList* Sigma, matchList* M, matchList* Mt) {
    releasePositionIndex(Sigma);
    releaseMatchList(M);
    for (int i = 0; i < transpositionSlots; ++i) releaseMatchList(&Mt[i]);
}

}  // namespace tindel::detail
