// The loop over the 513 transposition slots and the choice of the best result over them, written
// once for every computation over all transpositions.
#pragma once

#include <array>

#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"

namespace tindel::detail {

// A distance and the transposition t (of A + t) that reaches it.
struct leastDistance {
    int distance;
    int transposition;
};

// Where nothing was computed: an infinite distance, at t = 0.
constexpr leastDistance noTransposition{2147483647, 0};

// True when distance under t beats best: a lower distance, or an equal one at a preferred t.
inline bool beats(int distance, int t, leastDistance best) {
    if (distance != best.distance) return distance < best.distance;
    return preferredTransposition(t, best.transposition);
}

// The transpositions under which at least one pair of positions matches, each in its slot, for t in
// -256..256. Only they are computed: any other t aligns nothing, with d_ID = m + n, above that of
// every t with a match, and no occurrence with a matched pair.
using matchingTranspositions = std::array<bool, transpositionSlots>;

// Read off the 513 lists Mt of all transpositions (only read): the slots that hold a match.
matchingTranspositions matchingOf(const matchList* Mt);

// The same set read off the symbols A[1..m] and B[1..n]: t matches when some c occurs in A and
// c + t in B. For the dense computations, which need no lists.
matchingTranspositions matchingOf(const unsigned char* A, const unsigned char* B, int m, int n);

// Calls visit(t) for every t of matching, increasing.
template <typename Visit>
void forMatchingTranspositions(const matchingTranspositions& matching, Visit visit) {
    for (int i = 0; i < transpositionSlots; ++i)
        if (matching[i]) visit(slotTransposition(i));
}

}  // namespace tindel::detail
