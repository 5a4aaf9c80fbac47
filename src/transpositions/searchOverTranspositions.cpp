#include "transpositions/searchOverTranspositions.h"

#include <cstddef>

#include "search/denseSearch.h"
#include "search/sparseSearch.h"

namespace {

void clearMarks(int n, int* openMarks, int* closeMarks) {
    for (int j = 1; j <= n; ++j) {
        openMarks[j] = 0;
        closeMarks[j] = 0;
    }
}

// Keeps at every end position j the better of ends[j] and (distance[j], t).
void keepBest(int n, const int* distance, int t, std::vector<leastDistance>& ends) {
    for (int j = 1; j <= n; ++j)
        if (beats(distance[j], t, ends[j])) ends[j] = {distance[j], t};
}

}  // namespace

int sparseSearchOverTranspositions(int m, int n, int k, const matchList* Mt, int* openMarks,
                                   int* closeMarks, occList* list) {
    clearMarks(n, openMarks, closeMarks);
    forSlotsWithMatch(Mt, [&](int t, const matchList* slot) {
        searchOccurrences(m, n, k, t, slot, openMarks, closeMarks);
    });
    return reportOccurrences(n, openMarks, closeMarks, list);
}

int denseSearchOverTranspositions(const unsigned char* A, const unsigned char* B, int m, int n,
                                  int k, int** D, const matchList* Mt, int* openMarks,
                                  int* closeMarks, occList* list) {
    clearMarks(n, openMarks, closeMarks);
    forSlotsWithMatch(Mt, [&](int t, const matchList*) {
        searchDP(A, B, m, n, k, D, t, openMarks, closeMarks);
    });
    return reportOccurrences(n, openMarks, closeMarks, list);
}

std::vector<leastDistance> sparseEndsOverTranspositions(int m, int n, const matchList* Mt) {
    std::vector<leastDistance> ends(static_cast<size_t>(n) + 1, noTransposition);
    std::vector<int> distance(static_cast<size_t>(n) + 1);
    forSlotsWithMatch(Mt, [&](int t, const matchList* slot) {
        sparseEndDistances(m, n, slot, distance.data());
        keepBest(n, distance.data(), t, ends);
    });
    return ends;
}

std::vector<leastDistance> denseEndsOverTranspositions(const unsigned char* A, const unsigned char* B,
                                                       int m, int n, int** D, const matchList* Mt) {
    std::vector<leastDistance> ends(static_cast<size_t>(n) + 1, noTransposition);
    forSlotsWithMatch(Mt, [&](int t, const matchList*) {
        fillSearchTable(A, B, m, n, D, t);
        keepBest(n, D[m], t, ends);
    });
    return ends;
}
