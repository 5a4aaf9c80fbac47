// Fuzzes the alignments against the distance functions: under a given transposition, under the
// best one and locally, every pair must match and the pairs increase, and their count must give
// the dense table's distance (and the free-start table's least distance for the local form),
// with the transposition chosen by the tie rule. Aborts on the first disagreement.
//
// Input layout: byte 0 shifts the given transposition, byte 1 picks the alphabets of A and B,
// byte 2 the length of A; the remaining bytes are A's symbols and then B's (at most 96 each,
// across the boundary of a 64-bit word).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tindel/tindel.h"
#include "distance/denseIndel.h"
#include "reference/searchReference.h"
#include "require.h"

using namespace tindel::detail;

namespace {

constexpr int maxLength = 96;

unsigned char symbol(uint8_t raw, int alphabet, int base) {
    return alphabet == 256 ? raw : static_cast<unsigned char>(base + raw % alphabet);
}

// Pairs inside both sequences, strictly increasing, matching under the alignment's transposition.
void checkPairs(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                const tindel::Alignment& alignment) {
    for (std::size_t k = 0; k < alignment.pairs.size(); ++k) {
        const auto [p, j] = alignment.pairs[k];
        require(p < a.size() && j < b.size(), "a pair lies outside the sequences");
        require(static_cast<int>(a[p]) + alignment.transposition == static_cast<int>(b[j]),
                "a pair does not match");
        if (k > 0)
            require(alignment.pairs[k - 1].first < p && alignment.pairs[k - 1].second < j,
                    "the pairs do not increase");
    }
}

int pairDistance(std::size_t m, std::size_t n, const tindel::Alignment& alignment) {
    return static_cast<int>(m + n - 2 * alignment.pairs.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto byteAt = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
    static const int alphabets[8] = {256, 1, 2, 3, 4, 8, 16, 256};
    const uint8_t mode = byteAt(1);
    const int alphabet = alphabets[mode & 7];
    const int bases[4] = {0, 256 - alphabet, 100, 200 - alphabet};
    const int baseA = alphabet == 256 ? 0 : bases[(mode >> 3) & 3];
    const int baseB = alphabet == 256 ? 0 : bases[(mode >> 5) & 3];
    const size_t body = size > 3 ? size - 3 : 0;
    const int m = static_cast<int>(std::min<size_t>(byteAt(2) % (maxLength + 1), body));
    const int n = static_cast<int>(std::min<size_t>(body - m, maxLength));

    std::vector<std::uint8_t> a(m), b(n);
    for (int p = 0; p < m; ++p) a[p] = symbol(data[3 + p], alphabet, baseA);
    for (int j = 0; j < n; ++j) b[j] = symbol(data[3 + m + j], alphabet, baseB);
    // The 1-based buffers that the dense table and the reference read.
    std::vector<unsigned char> A(m + 2, 0), B(n + 2, 0);
    std::copy(a.begin(), a.end(), A.begin() + 1);
    std::copy(b.begin(), b.end(), B.begin() + 1);
    std::vector<int> cells(static_cast<size_t>(m + 2) * (n + 2));
    std::vector<int*> D(m + 2);
    for (int r = 0; r < m + 2; ++r) D[r] = cells.data() + static_cast<size_t>(r) * (n + 2);

    // A given transposition near one that matches, or a far one.
    const int shift = static_cast<int8_t>(byteAt(0));
    const int given = shift == -128 ? INT_MIN
                      : shift == 127 ? INT_MAX
                                     : (m > 0 && n > 0 ? b[0] - a[0] : 0) + shift % 8;
    const tindel::Alignment atGiven = tindel::align(a, b, given);
    require(atGiven.transposition == given, "align(a, b, t) changed t");
    checkPairs(a, b, atGiven);
    const int givenDistance =
        given < -255 || given > 255 ? m + n : processDP(A.data(), B.data(), m, n, D.data(), given);
    require(atGiven.distance == pairDistance(m, n, atGiven) && atGiven.distance == givenDistance,
            "align(a, b, t) misses the dense distance");

    // The best transposition: the first in the order 0, -1, 1, -2, 2, ... with the least distance;
    // the local one likewise over the least free-start distance of the substrings of b. A t under
    // which nothing matches cannot beat t = 0 and is passed over.
    bool inA[256] = {}, inB[256] = {};
    for (std::uint8_t c : a) inA[c] = true;
    for (std::uint8_t c : b) inB[c] = true;
    int best = m + n, bestT = 0, local = m, localT = 0;
    for (int step = 0; step <= 2 * 255; ++step) {
        const int t = step % 2 == 1 ? -(step + 1) / 2 : step / 2;
        bool matches = false;
        for (int c = std::max(0, -t); c < 256 && c + t < 256 && !matches; ++c)
            matches = inA[c] && inB[c + t];
        if (!matches) continue;
        const int d = processDP(A.data(), B.data(), m, n, D.data(), t);
        if (d < best) {
            best = d;
            bestT = t;
        }
        const std::vector<int> free = referenceFreeStartDistances(A, B, m, n, t);
        const int nearest = *std::min_element(free.begin(), free.end());
        if (nearest < local) {
            local = nearest;
            localT = t;
        }
    }
    const tindel::Alignment atBest = tindel::align(a, b);
    checkPairs(a, b, atBest);
    require(atBest.distance == best && atBest.transposition == bestT &&
                atBest.distance == pairDistance(m, n, atBest),
            "align(a, b) misses the best transposition or its distance");

    const tindel::Alignment atLocal = tindel::alignLocal(a, b);
    checkPairs(a, b, atLocal);
    require(atLocal.distance == local && atLocal.transposition == localT,
            "alignLocal misses the least free-start distance or its transposition");
    if (!atLocal.pairs.empty()) {
        const std::size_t stretch = atLocal.pairs.back().second + 1 - atLocal.pairs.front().second;
        require(atLocal.distance == pairDistance(m, stretch, atLocal),
                "alignLocal's pairs do not give its distance over their stretch");
    } else {
        require(atLocal.distance == m, "alignLocal without pairs is not |pattern| away");
    }
    return 0;
}
