#include "api/matchData.h"

namespace tindel::detail {

matchesOfZero::matchesOfZero(const unsigned char* A, const unsigned char* B, int m, int n) {
    try {
        preProcess(A, B, m, n, &M, Sigma, 0);
    } catch (...) {
        // The index holds the nodes made before the failure; the list was not started.
        releasePositionIndex(Sigma);
        throw;
    }
}

matchesOfZero::~matchesOfZero() {
    releaseMatchList(&M);
    releasePositionIndex(Sigma);
}

allMatchLists::allMatchLists(const unsigned char* A, const unsigned char* B, int m, int n) {
    preProcessAllTranspositions(A, B, m, n, Mt);
}

allMatchLists::~allMatchLists() {
    detail::releaseMatchLists(Mt, transpositionSlots);
}

}  // namespace tindel::detail
