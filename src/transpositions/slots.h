// The loop over the 513 transposition slots and the choice among equally good transpositions,
// written once for every computation over all transpositions.
#pragma once

#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"

// A distance and the transposition t (of A + t) that reaches it.
struct leastDistance {
    int distance;       // 2147483647 when no transposition was computed
    int transposition;  // 0 when no transposition was computed
};

// The transposition that nothing was computed for yet.
constexpr leastDistance noTransposition{2147483647, 0};

// True when distance under t beats best: a lower distance, or an equal one at a t of lower
// absolute value, or of equal absolute value and lower.
inline bool beats(int distance, int t, leastDistance best) {
    if (distance != best.distance) return distance < best.distance;
    const int size = t < 0 ? -t : t;
    const int bestSize = best.transposition < 0 ? -best.transposition : best.transposition;
    return size != bestSize ? size < bestSize : t < best.transposition;
}

// Calls visit(t, &Mt[t + 256]) for every slot of Mt (the 513 lists of all transpositions, only
// read) that holds a match, in increasing t. A slot without one is skipped before any work: its
// d_ID is m + n, above that of every slot with a match, and it has no occurrence with a match.
template <typename Visit>
void forSlotsWithMatch(const matchList* Mt, Visit visit) {
    for (int i = 0; i < transpositionSlots; ++i)
        if (holdsMatch(&Mt[i])) visit(i - 256, &Mt[i]);
}
