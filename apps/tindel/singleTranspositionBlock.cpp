/*
 * Runs five algorithms over one pair of sequences and prints their results side by side, so that
 * differing distances show. M and Sigma must already be filled by preProcess for transposition 0.
 * Each call sits alone between startclock and stopclock, which share one start time, so intervals
 * cannot nest.
 */
#include "singleTranspositionBlock.h"

#include <cstdio>

#include "distance/denseGapLimited.h"
#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "distance/sparseGapLimited.h"
#include "globals.h"
#include "reportOutput.h"
#include "stopwatch.h"

using namespace tindel::detail;

distanceTable compareSingleTransposition(const unsigned char* A, const unsigned char* B, int m,
                                         int n, int alpha, int preprocessingTime) {
    startclock();
    const int sparse = processSparse(m, n, &M);
    const int sparseTime = stopclock();

    startclock();
    const int sparseFast = processSparseFast(m, n, &M);
    const int sparseFastTime = stopclock();

    startclock();
    const int sparseAlpha = processSparseAlpha(B, m, n, &M, Sigma, alpha);
    const int sparseAlphaTime = stopclock();

    // Allocated only after the sparse sweeps have ended, so their scratch does not add to the
    // table in the peak that memoryCheck.cpp estimates.
    distanceTable table(m + 2, n + 2);
    int** D = table.rows();

    startclock();
    const int dense = processDP(A, B, m, n, D, 0);
    const int denseTime = stopclock();

    startclock();
    // Works in the same D, so the plain distance must already be held in dense.
    const int denseAlpha = processDPAlpha(m, n, &M, D, alpha);
    const int denseAlphaTime = stopclock();

    std::printf("\nd_{ID}(A,B) = %d (sparse), =%d (sparseFast), = %d (DP)\n\n"
                "d_{ID}^{\\alpha=%d} = %d (sparse), = %d (DP)\n",
                sparse, sparseFast, dense, alpha, sparseAlpha, denseAlpha);
    std::printf("\npreprocessing took %dms, sparse %dms, sparseFast %dms, DP %dms,"
                "sparseAlpha %dms, DPAlpha %dms\n",
                preprocessingTime, sparseTime, sparseFastTime, denseTime, sparseAlphaTime,
                denseAlphaTime);
    flushReport();
    return table;
}
