/*
 * Runs a single-transposition search for each transposition worth trying and merges the outcomes
 * by end position of B. The two counting searches clear the shared mark arrays, let each
 * transposition add its marks and sweep them once at the end, so a position reached under several
 * transpositions is reported once. The three ends functions instead start each position at
 * noTransposition and fold in one row of distances per transposition through keepBest. The dense
 * and bit-parallel variants pass their transpositions through denseSearched, which handles an
 * empty A.
 */
#include "transpositions/searchOverTranspositions.h"

#include <algorithm>
#include <cstddef>

#include "distance/passageBits.h"
#include "search/denseSearch.h"
#include "search/sparseSearch.h"

namespace tindel::detail {

namespace {

// Must run before the first transposition: marks accumulate across transpositions, and leftovers
// from an earlier search would be counted.
void clearMarks(int n, int* openMarks, int* closeMarks) {
    for (int j = 1; j <= n; ++j) {
        openMarks[j] = 0;
        closeMarks[j] = 0;
    }
}

// The transpositions the dense search computes: those with a match, or t = 0 for an empty A,
// which occurs everywhere under every transposition alike.
matchingTranspositions denseSearched(int m, const matchingTranspositions& matching) {
    if (m > 0) return matching;
    matchingTranspositions zero{};
    // Slots run from t = -256 upward, so slot 256 is t = 0.
    zero[256] = true;
    return zero;
}

// Keeps at every end position j the better of ends[j] and (distance[j], t).
void keepBest(int n, const int* distance, int t, std::vector<leastDistance>& ends) {
    // Starts at 1 because entry 0 holds no end position. A tie goes to the preferred t, so the
    // order in which transpositions arrive does not change the result.
    for (int j = 1; j <= n; ++j)
        if (beats(distance[j], t, ends[j])) ends[j] = {distance[j], t};
}

}  // namespace

int sparseSearchOverTranspositions(int m, int n, int k, const matchList* Mt, int* openMarks,
                                   int* closeMarks, occList* list) {
    clearMarks(n, openMarks, closeMarks);
    forMatchingTranspositions(matchingOf(Mt), [&](int t) {
        searchOccurrences(m, n, k, t, &Mt[transpositionSlot(t)], openMarks, closeMarks);
    });
    return reportOccurrences(n, openMarks, closeMarks, list);
}

int denseSearchOverTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                  int k, int** D, const matchingTranspositions& matching,
                                  int* openMarks, int* closeMarks, occList* list) {
    clearMarks(n, openMarks, closeMarks);
    forMatchingTranspositions(denseSearched(m, matching),
                              [&](int t) { searchDP(A, B, m, n, k, D, t, openMarks, closeMarks); });
    return reportOccurrences(n, openMarks, closeMarks, list);
}

std::vector<leastDistance> sparseEndsOverTranspositions(int m, int n, const matchList* Mt,
                                                        const tindel::detail::Cancel& cancel) {
    std::vector<leastDistance> ends(static_cast<size_t>(n) + 1, noTransposition);
    std::vector<int> distance(static_cast<size_t>(n) + 1);
    forMatchingTranspositions(matchingOf(Mt), [&](int t) {
        tindel::detail::stopIfRequested(cancel);
        sparseEndDistances(m, n, &Mt[transpositionSlot(t)], distance.data());
        keepBest(n, distance.data(), t, ends);
    });
    return ends;
}

std::vector<leastDistance> denseEndsOverTranspositions(const unsigned char* A,
                                                       const unsigned char* B, int m, int n,
                                                       int** D,
                                                       const matchingTranspositions& matching,
                                                       const tindel::detail::Cancel& cancel) {
    std::vector<leastDistance> ends(static_cast<size_t>(n) + 1, noTransposition);
    forMatchingTranspositions(denseSearched(m, matching), [&](int t) {
        tindel::detail::stopIfRequested(cancel);
        fillSearchTable(A, B, m, n, D, t, cancel);
        keepBest(n, D[m], t, ends);
    });
    return ends;
}

std::vector<leastDistance> bitParallelEndsOverTranspositions(
    const unsigned char* A, const unsigned char* B, int m, int n,
    const matchingTranspositions& matching, const tindel::detail::Cancel& cancel) {
    std::vector<leastDistance> ends(static_cast<size_t>(n) + 1, noTransposition);
    // A is 1-based, so A + 1 is its first symbol. The masks do not depend on t and are built once
    // for all of them.
    const bitMasks masks = makeBitMasks(A + 1, static_cast<size_t>(m));
    std::vector<int> searched;
    forMatchingTranspositions(denseSearched(m, matching), [&](int t) { searched.push_back(t); });
    // Several transpositions at a time, lane l's distance at end j in distance[l * n + j]: one
    // unused entry first, so that each lane reads as the dense table's last row does.
    const std::size_t row = static_cast<size_t>(n);
    const std::size_t lanes = passageWalk(static_cast<size_t>(m), row);
    std::vector<int> distance(lanes * row + 1);
    // lanes must be at least 1 for the loop to advance. With 10 transpositions and 4 lanes the
    // batches hold 4, 4 and 2.
    for (std::size_t first = 0; first < searched.size(); first += lanes) {
        stopIfRequested(cancel);
        const std::size_t count = std::min(lanes, searched.size() - first);
        passageDistancesBatch(masks, static_cast<size_t>(m), B + 1, row, searched.data() + first,
                              count, distance.data() + 1);
        // With n = 5, lane 1 is read from distance + 5, so its end 1 is entry 6, just after lane
        // 0's end 5 in entry 5.
        for (std::size_t l = 0; l < count; ++l)
            keepBest(n, distance.data() + l * row, searched[first + l], ends);
    }
    return ends;
}

}  // namespace tindel::detail
