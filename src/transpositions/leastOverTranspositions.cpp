#include "transpositions/leastOverTranspositions.h"

#include <cstdint>

#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"

namespace tindel::detail {

namespace {

// The best of distanceOf(t) over the t of matching, and of m + n at t = 0, the distance of every
// other t, which any t with a match beats.
template <typename DistanceOf>
leastDistance leastOver(int m, int n, const matchingTranspositions& matching,
                        DistanceOf distanceOf) {
    leastDistance best{static_cast<int>(static_cast<int64_t>(m) + n), 0};
    forMatchingTranspositions(matching, [&](int t) {
        const int distance = distanceOf(t);
        if (beats(distance, t, best)) best = {distance, t};
    });
    return best;
}

}  // namespace

leastDistance sparseFastOverTranspositions(int m, int n, const matchList* Mt) {
    return leastOver(m, n, matchingOf(Mt),
                     [&](int t) { return processSparseFast(m, n, &Mt[transpositionSlot(t)]); });
}

leastDistance sparseOverTranspositions(int m, int n, const matchList* Mt) {
    return leastOver(m, n, matchingOf(Mt),
                     [&](int t) { return processSparse(m, n, &Mt[transpositionSlot(t)]); });
}

leastDistance denseOverTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                      int** D, const matchingTranspositions& matching) {
    return leastOver(m, n, matching, [&](int t) { return processDP(A, B, m, n, D, t); });
}

}  // namespace tindel::detail
