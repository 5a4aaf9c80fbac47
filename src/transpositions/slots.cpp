/*
 * Builds the set of transpositions that have at least one matching pair, either from the prepared
 * match lists or from which symbols occur in the two buffers.
 */
#include "transpositions/slots.h"

#include <cstdint>

namespace tindel::detail {

matchingTranspositions matchingOf(const matchList* Mt) {
    matchingTranspositions matching{};
    for (int i = 0; i < transpositionSlots; ++i) matching[i] = holdsMatch(&Mt[i]);
    return matching;
}

matchingTranspositions matchingOf(const unsigned char* A, const unsigned char* B, int m, int n) {
    int64_t countA[256], countB[256];
    countBufferSymbols(A, m, countA);
    countBufferSymbols(B, n, countB);
    matchingTranspositions matching{};
    for (int a = 0; a < 256; ++a) {
        if (countA[a] == 0) continue;
        // b - a lies in -255..255, so the slots for -256 and 256 stay false.
        for (int b = 0; b < 256; ++b)
            if (countB[b] != 0) matching[transpositionSlot(b - a)] = true;
    }
    return matching;
}

}  // namespace tindel::detail
