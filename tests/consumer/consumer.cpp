// Computes d_ID^t of two short melodies through the installed libraries and prints it.
#include <climits>
#include <cstdio>

#include "distance/sparseFast.h"
#include "matches/allTranspositionLists.h"

int main() {
    // Buffers hold the symbols at positions 1..length, with 0 on both sides.
    unsigned char A[] = {0, 60, 62, 64, 65, 67, 0};
    unsigned char B[] = {0, 67, 69, 71, 74, 72, 74, 0};
    const int m = 5, n = 6;
    matchList Mt[transpositionSlots];
    preProcessAllTranspositions(A, B, m, n, Mt);
    int least = INT_MAX;
    for (int i = 0; i < transpositionSlots; ++i) {
        if (!holdsMatch(&Mt[i])) continue;
        const int d = processSparseFast(m, n, &Mt[i]);
        if (d < least) least = d;
    }
    for (matchList& list : Mt) releaseMatchList(&list);
    std::printf("d_ID^t=%d\n", least);
    return 0;
}
