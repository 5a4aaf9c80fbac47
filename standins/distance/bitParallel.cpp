/*
 * Finds longest common subsequences under a transposition with plain two-row tables, and picks the
 * best transposition from them. bitParallelBest counts the symbols of both sequences first and
 * uses histogramBound to skip transpositions whose table could not win.
 */
#include "distance/bitParallel.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The stand-in keeps a itself in the masks' bits, one symbol per word.
std::size_t plainLcs(const std::vector<std::uint64_t>& a, const std::uint8_t* b, std::size_t n,
                     int t) {
    std::vector<std::size_t> row(n + 1, 0), next(n + 1, 0);
    for (std::uint64_t symbol : a) {
        for (std::size_t j = 1; j <= n; ++j)
            next[j] = static_cast<int>(symbol) + t == b[j - 1] ? row[j - 1] + 1
                                                             : std::max(row[j], next[j - 1]);
        row.swap(next);
    }
    return row[n];
}

}  // namespace

bitMasks makeBitMasks(const std::uint8_t* a, std::size_t m) {
    // For m = 65, words is 2 while bits has 65 entries, so words does not give the length of bits.
    return {(m + 63) / 64, std::vector<std::uint64_t>(a, a + m)};
}

std::size_t bitParallelLcs(const bitMasks& masks, const std::uint8_t* b, std::size_t n, int t) {
    return plainLcs(masks.bits, b, n, t);
}

symbolCounts countSymbols(const std::uint8_t* s, std::size_t n) {
    symbolCounts counts{};
    for (std::size_t i = 0; i < n; ++i) ++counts[s[i]];
    return counts;
}

std::size_t histogramBound(const symbolCounts& countA, const symbolCounts& countB, int t) {
    std::size_t bound = 0;
    // Limits c so that c + t stays in 0..255: for t = 5 it runs over 0..250, for t = -5 over
    // 5..255.
    for (int c = std::max(0, -t); c < std::min(256, 256 - t); ++c)
        bound += std::min(countA[c], countB[c + t]);
    return bound;
}

bestTransposition bitParallelBest(const std::uint8_t* a, std::size_t m, const std::uint8_t* b,
                                  std::size_t n, std::size_t minLcs) {
    bestTransposition best{0, 0};
    const symbolCounts countA = countSymbols(a, m), countB = countSymbols(b, n);
    const bitMasks masks = makeBitMasks(a, m);
    for (int t = -255; t <= 255; ++t) {
        const std::size_t bound = histogramBound(countA, countB, t);
        // A bound equal to best.lcs is still computed, because a tie can go to a t nearer 0.
        if (bound == 0 || bound < minLcs || bound < best.lcs) continue;
        const std::size_t lcs = bitParallelLcs(masks, b, n, t);
        const bool preferred = std::abs(t) < std::abs(best.transposition) ||
                               (std::abs(t) == std::abs(best.transposition) && t < best.transposition);
        if (lcs > best.lcs || (lcs == best.lcs && lcs > 0 && preferred)) best = {lcs, t};
    }
    return best;
}
