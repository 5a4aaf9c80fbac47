// Approximate search by a sweep over the match list of one transposition.
#pragma once

#include "matches/matchList.h"

namespace tindel::detail {

// For every matched pair of `list` (the match list of transposition t, only read; it holds at
// least one match), marks the interval of end positions [posB, min(e, n)] at which an alignment
// of all of A + t ending with that pair stays within distance k: adds 1 to openMarks[posB] and
// closeMarks[min(e, n)]. Entry 0 of the arrays is never touched. t is not used.
void searchOccurrences(int m, int n, int k, int t, const matchList* list, int* openMarks,
                       int* closeMarks);

// The same sweep, giving for every end position j in 1..n the least indel distance between A + t
// and a substring of B ending at j over the alignments that hold at least one matched pair of
// `list` (only read), into distance[j]; 2147483647 where there is none. Entry 0 is not touched.
// searchOccurrences marks j exactly when distance[j] <= k.
void sparseEndDistances(int m, int n, const matchList* list, int* distance);

}  // namespace tindel::detail
