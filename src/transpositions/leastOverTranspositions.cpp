#include "transpositions/leastOverTranspositions.h"

#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"

namespace {

// The best of distanceOf(t, list) over the slots with a match.
template <typename DistanceOf>
leastDistance leastOver(const matchList* Mt, DistanceOf distanceOf) {
    leastDistance best = noTransposition;
    forSlotsWithMatch(Mt, [&](int t, const matchList* list) {
        const int distance = distanceOf(t, list);
        if (beats(distance, t, best)) best = {distance, t};
    });
    return best;
}

}  // namespace

leastDistance sparseFastOverTranspositions(int m, int n, const matchList* Mt) {
    return leastOver(Mt, [&](int, const matchList* list) { return processSparseFast(m, n, list); });
}

leastDistance sparseOverTranspositions(int m, int n, const matchList* Mt) {
    return leastOver(Mt, [&](int, const matchList* list) { return processSparse(m, n, list); });
}

leastDistance denseOverTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                      int** D, const matchList* Mt) {
    return leastOver(Mt, [&](int t, const matchList*) { return processDP(A, B, m, n, D, t); });
}
