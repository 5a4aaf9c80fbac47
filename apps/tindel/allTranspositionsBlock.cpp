#include "allTranspositionsBlock.h"

#include <malloc.h>

#include <cstdio>
#include <memory>

#include "globals.h"
#include "search/occurrences.h"
#include "stopwatch.h"
#include "transpositions/leastOverTranspositions.h"
#include "transpositions/searchOverTranspositions.h"

using namespace tindel::detail;

void compareAllTranspositions(const unsigned char* A, const unsigned char* B, int m, int n, int k,
                              int** D) {
    startclock();
    preProcessAllTranspositions(A, B, m, n, Mt);
    std::printf("\nPreprocessing for all transpositions took %dms\n", stopclock());

    startclock();
    const int sparseFast = sparseFastOverTranspositions(m, n, Mt).distance;
    std::printf("\nSparse(fast) DP took %dms, d_{ID}^{t}(A,B)=%d\n", stopclock(), sparseFast);

    // The mark arrays are made inside the first search's interval and serve both searches.
    startclock();
    occList* fastOccurrences = createOcclist();
    const std::unique_ptr<int[]> openMarks(new int[n + 1]);
    const std::unique_ptr<int[]> closeMarks(new int[n + 1]);
    const int fastCount = sparseSearchOverTranspositions(m, n, k, Mt, openMarks.get(),
                                                         closeMarks.get(), fastOccurrences);
    std::printf("\nSearch(fast) took %dms, found %d occurrences\n", stopclock(), fastCount);
    emptyOcclist(fastOccurrences);
    // The trie sweeps' arrays and the occurrence list go back to the heap, which would keep them
    // while the trees of the next sweep take mappings of their own beside: returned to the
    // system, the two never add up (which the memory check relies on).
    malloc_trim(0);

    startclock();
    const int sparse = sparseOverTranspositions(m, n, Mt).distance;
    std::printf("\nSparse DP took %dms, d_{ID}^{t}(A,B)=%d\n", stopclock(), sparse);

    startclock();
    const int dense = denseOverTranspositions(A, B, m, n, D, matchingOf(Mt)).distance;
    std::printf("\nDense DP took %dms, d_{ID}^{t}(A,B)=%d\n", stopclock(), dense);

    startclock();
    occList* denseOccurrences = createOcclist();
    const int denseCount = denseSearchOverTranspositions(A, B, m, n, k, D, matchingOf(Mt),
                                                         openMarks.get(), closeMarks.get(),
                                                         denseOccurrences);
    std::printf("\nSearch took %dms, found %d occurrences\n", stopclock(), denseCount);
    emptyOcclist(denseOccurrences);

    cleanUp(Sigma, &M, Mt);
}
