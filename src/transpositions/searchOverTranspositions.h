// Approximate search of A in B under every transposition with a match, by the sparse and the
// dense search: the two counts of the report, and the best distance at every end position.
#pragma once

#include <vector>

#include "search/occurrences.h"
#include "structures/cancel.h"
#include "transpositions/slots.h"

namespace tindel::detail {

// The report's two searches. Each sets positions 1..n of openMarks and closeMarks (n + 1 ints
// each; entry 0 is never touched) to 0, adds the marks of every transposition with a match, and
// sweeps them into list: each end position of B at which a passage of B within distance k of
// A + t ends, for some such t, is appended once, in increasing order. Returns the number
// appended.

// By searchOccurrences over every slot of Mt (the 513 lists, only read) that holds a match; it
// counts only passages that hold a matched pair.
int sparseSearchOverTranspositions(int m, int n, int k, const matchList* Mt, int* openMarks,
                                   int* closeMarks, occList* list);

// By searchDP for every t of matching, reading A[1..m] and B[1..n] and using D (at least m + 1
// rows of n + 1 ints) as scratch. An empty A occurs at every position of B, matching nothing,
// under every transposition alike: then t = 0 alone is searched.
int denseSearchOverTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                  int k, int** D, const matchingTranspositions& matching,
                                  int* openMarks, int* closeMarks, occList* list);

// The best distance at every end position. Entry j of the result (1 <= j <= n; entry 0 is
// noTransposition) holds the least indel distance between A + t and a passage of B ending at j
// over the t computed, with the t reaching it (the one of least |t|, the lower on a tie);
// noTransposition where nothing was found. The search above with the same inputs counts j
// exactly when a distance was found there and it is at most k.

// Both stop with tindel::detail::Cancelled, between two transpositions, once cancel is
// requested.

// The distances that sparseSearchOverTranspositions counts: over passages with a matched pair.
std::vector<leastDistance> sparseEndsOverTranspositions(int m, int n, const matchList* Mt,
                                                        const tindel::detail::Cancel& cancel = {});

// The distances that denseSearchOverTranspositions counts, using D as it does (for an empty A,
// 0 at t = 0 everywhere).
std::vector<leastDistance> denseEndsOverTranspositions(const unsigned char* A,
                                                       const unsigned char* B, int m, int n,
                                                       int** D,
                                                       const matchingTranspositions& matching,
                                                       const tindel::detail::Cancel& cancel = {});

// The same distances by the bit-parallel kernel (distance/passageBits.h), equal to those of
// denseEndsOverTranspositions entry for entry, reading A[1..m] and B[1..n] (padded buffers).
std::vector<leastDistance> bitParallelEndsOverTranspositions(
    const unsigned char* A, const unsigned char* B, int m, int n,
    const matchingTranspositions& matching, const tindel::detail::Cancel& cancel = {});

}  // namespace tindel::detail
