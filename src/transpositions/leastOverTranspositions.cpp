#include "transpositions/leastOverTranspositions.h"

#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"

namespace {

// The best of distanceOf(t) over the t of matching.
template <typename DistanceOf>
leastDistance leastOver(const matchingTranspositions& matching, DistanceOf distanceOf) {
    leastDistance best = noTransposition;
    forMatchingTranspositions(matching, [&](int t) {
        const int distance = distanceOf(t);
        if (beats(distance, t, best)) best = {distance, t};
    });
    return best;
}

}  // namespace

leastDistance sparseFastOverTranspositions(int m, int n, const matchList* Mt) {
    return leastOver(matchingOf(Mt), [&](int t) { return processSparseFast(m, n, &Mt[t + 256]); });
}

leastDistance sparseOverTranspositions(int m, int n, const matchList* Mt) {
    return leastOver(matchingOf(Mt), [&](int t) { return processSparse(m, n, &Mt[t + 256]); });
}

leastDistance denseOverTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                      int** D, const matchingTranspositions& matching) {
    return leastOver(matching, [&](int t) { return processDP(A, B, m, n, D, t); });
}
