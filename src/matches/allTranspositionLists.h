// Match lists of all 513 transposition slots, and the release of the long-lived match data.
#pragma once

#include "matches/matchList.h"
#include "matches/transposition.h"

namespace tindel::detail {

// Builds the 513 match lists into Mt (whose slots hold nothing before): pair (p, j) goes to
// the slot of B[j] - A[p]. Slot by slot, or in one pass over all pairs where A is shorter than
// the number of slots with a match (so that B is read no more often than there are pairs). Each
// slot equals the list that preProcess builds for its t. Reads A[1..m] and B[1..n]. The slots
// share one mapping, one after the other (releaseMatchLists releases them all at once). Throws
// std::bad_alloc, with no slot started, on exhausted memory.
void preProcessAllTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                 matchList* Mt);

// Releases the position index Sigma, the list M and the 513 lists of Mt. Nothing is reset; all of
// them are dead afterwards. (The distance table releases itself: structures/distanceTable.h.)
void cleanUp(integerList* Sigma, matchList* M, matchList* Mt);

}  // namespace tindel::detail
