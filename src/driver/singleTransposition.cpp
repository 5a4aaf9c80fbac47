/*
 * Computes the distances of transposition 0 by sparse and dense methods, times each run on its
 * own, and prints the results side by side for comparison. The global match list M and index Sigma
 * must be built before the call. The dense runs share one table, which passes to the caller on
 * success.
 */
#include "driver/singleTransposition.h"

#include <cstdio>

#include "distance/denseGapLimited.h"
#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "distance/sparseGapLimited.h"
#include "driver/globals.h"
#include "driver/reportOutput.h"
#include "driver/stopwatch.h"

int** compareSingleTransposition(const unsigned char* A, const unsigned char* B, int m, int n,
                                 int alpha, int preprocessingTime) {
    startclock();
    const int sparse = processSparse(m, n, &M);
    const int sparseTime = stopclock();

    startclock();
    const int sparseFast = processSparseFast(m, n, &M);
    const int sparseFastTime = stopclock();

    startclock();
    const int sparseAlpha = processSparseAlpha(B, m, n, &M, Sigma, alpha);
    const int sparseAlphaTime = stopclock();

    // Keep this after the sparse runs: peakMemoryEstimate counts the larger of tree and table, not
    // their sum.
    int** D = new int*[m + 2];
    for (int r = 0; r < m + 2; ++r) D[r] = new int[n + 2];

    // Started after the allocation, so that denseTime leaves it out.
    startclock();
    const int dense = processDP(A, B, m, n, D, 0);
    const int denseTime = stopclock();

    startclock();
    // Works in the same table, so the caller gets D as this run leaves it.
    const int denseAlpha = processDPAlpha(m, n, &M, D, alpha);
    const int denseAlphaTime = stopclock();

    std::printf("\nd_{ID}(A,B) = %d (sparse), =%d (sparseFast), = %d (DP)\n\n"
                "d_{ID}^{\\alpha=%d} = %d (sparse), = %d (DP)\n",
                sparse, sparseFast, dense, alpha, sparseAlpha, denseAlpha);
    std::printf("\npreprocessing took %dms, sparse %dms, sparseFast %dms, DP %dms,"
                "sparseAlpha %dms, DPAlpha %dms\n",
                preprocessingTime, sparseTime, sparseFastTime, denseTime, sparseAlphaTime,
                denseAlphaTime);
    try {
        flushReport();
    } catch (const reportWriteError&) {
        // The run ends here, and nothing else would release the table.
        for (int r = 0; r < m + 2; ++r) delete[] D[r];
        delete[] D;
        throw;
    }
    // The caller now owns D: m + 2 rows to delete, then the row array.
    return D;
}
