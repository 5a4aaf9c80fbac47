#include "driver/allTranspositions.h"

#include <cstdint>
#include <cstdio>

#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "driver/globals.h"
#include "driver/stopwatch.h"
#include "search/denseSearch.h"
#include "search/occurrences.h"
#include "search/sparseSearch.h"

namespace {

void clearMarks(int n, int* openMarks, int* closeMarks) {
    for (int j = 1; j <= n; ++j) {
        openMarks[j] = 0;
        closeMarks[j] = 0;
    }
}

// Calls visit(i) for every slot i of Mt that holds a match, in slot order.
template <typename Visit>
void forSlotsWithMatch(Visit visit) {
    for (int i = 0; i < transpositionSlots; ++i)
        if (holdsMatch(&Mt[i])) visit(i);
}

// Least distance over all transpositions, of which sweep gives those of the slots of Mt that hold
// a match: every other transposition aligns nothing and gives m + n, more than any with a match.
template <typename Sweep>
int leastOverSlots(int m, int n, Sweep sweep) {
    int least = static_cast<int>(static_cast<int64_t>(m) + n);
    forSlotsWithMatch([&](int i) {
        const int v = sweep(i);
        if (v <= least) least = v;
    });
    return least;
}

}  // namespace

void compareAllTranspositions(const unsigned char* A, const unsigned char* B, int m, int n, int k,
                              int** D) {
    startclock();
    preProcessAllTranspositions(A, B, m, n, Mt);
    std::printf("\nPreprocessing for all transpositions took %dms\n", stopclock());

    startclock();
    const int sparseFast =
        leastOverSlots(m, n, [&](int i) { return processSparseFast(m, n, &Mt[i]); });
    std::printf("\nSparse(fast) DP took %dms, d_{ID}^{t}(A,B)=%d\n", stopclock(), sparseFast);

    startclock();
    occList* fastOccurrences = createOcclist();
    int* openMarks = new int[n + 1];
    int* closeMarks = new int[n + 1];
    clearMarks(n, openMarks, closeMarks);
    forSlotsWithMatch(
        [&](int i) { searchOccurrences(m, n, k, i - 256, &Mt[i], openMarks, closeMarks); });
    const int fastCount = reportOccurrences(n, openMarks, closeMarks, fastOccurrences);
    std::printf("\nSearch(fast) took %dms, found %d occurrences\n", stopclock(), fastCount);
    emptyOcclist(fastOccurrences);

    startclock();
    const int sparse = leastOverSlots(m, n, [&](int i) { return processSparse(m, n, &Mt[i]); });
    std::printf("\nSparse DP took %dms, d_{ID}^{t}(A,B)=%d\n", stopclock(), sparse);

    startclock();
    const int dense =
        leastOverSlots(m, n, [&](int i) { return processDP(A, B, m, n, D, i - 256); });
    std::printf("\nDense DP took %dms, d_{ID}^{t}(A,B)=%d\n", stopclock(), dense);

    startclock();
    occList* denseOccurrences = createOcclist();
    clearMarks(n, openMarks, closeMarks);
    if (m == 0) {
        // The empty pattern occurs at every position of B, with no matched pair and under every
        // transposition alike; the table of transposition 0 stands for them all.
        searchDP(A, B, m, n, k, D, 0, openMarks, closeMarks);
    } else {
        forSlotsWithMatch(
            [&](int i) { searchDP(A, B, m, n, k, D, i - 256, openMarks, closeMarks); });
    }
    const int denseCount = reportOccurrences(n, openMarks, closeMarks, denseOccurrences);
    std::printf("\nSearch took %dms, found %d occurrences\n", stopclock(), denseCount);
    emptyOcclist(denseOccurrences);

    cleanUp(Sigma, D, m + 2, &M, Mt);
    delete[] openMarks;
    delete[] closeMarks;
}
