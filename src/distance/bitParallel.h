// Length of the longest common subsequence by the bit-vector recurrence over 64-bit words, for one
// transposition and the best over all transpositions. Sequences are 0-based byte arrays.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "matches/transposition.h"
#include "structures/cancel.h"

namespace tindel::detail {

// Match masks of a for the bit-vector LCS: bits[c * words + w] has bit p % 64 set when
// a[64 * w + p] == c. words is ceil(m / 64); bits holds 256 * words words; length is m.
struct bitMasks {
    std::size_t words;
    std::vector<std::uint64_t> bits;
    std::size_t length = 0;
};

// The match masks of a[0..m) (only read).
bitMasks makeBitMasks(const std::uint8_t* a, std::size_t m);

// LCS(a + t, b) for the sequence a whose masks are `masks` and b[0..n) (only read), compared
// without wrap-around (a[p] + t == b[j] as ints), in time proportional to n * masks.words.
std::size_t bitParallelLcs(const bitMasks& masks, const std::uint8_t* b, std::size_t n, int t);

// The same when it is at least `needed`; else a value below `needed` (at least the LCS). The
// columns stop once the LCS so far and what the columns left can add fall short of needed, which
// is where a ranking's bar leaves most transpositions.
std::size_t bitParallelLcsAtLeast(const bitMasks& masks, const std::uint8_t* b, std::size_t n,
                                  int t, std::size_t needed,
                                  const tindel::detail::Cancel& cancel = {});

// bitParallelLcsAtLeast for count (1 to lcsLanes) transpositions t[0..count) at once, needed[l]
// for t[l], into lcs[l]: one transposition per 64-bit lane of AVX2 where the machine has it
// (masks of one word or more), one after another otherwise. Both stop with Cancelled, every
// 1024 columns, once cancel is requested.
constexpr std::size_t lcsLanes = 4;
void bitParallelLcsLanes(const bitMasks& masks, const std::uint8_t* b, std::size_t n,
                         const int* t, std::size_t count, const std::size_t* needed,
                         std::size_t* lcs, const tindel::detail::Cancel& cancel = {});

// How many times each byte value occurs in s[0..n) (only read).
using symbolCounts = std::array<std::size_t, 256>;
symbolCounts countSymbols(const std::uint8_t* s, std::size_t n);

// The symbol counts of s[0..n) (countSymbols) with its least and greatest symbol (lowest 0 and
// highest -1 when n is 0), found together (only read).
struct symbolHistogram {
    symbolCounts counts;
    int lowest = 0, highest = -1;
};
symbolHistogram histogramOf(const std::uint8_t* s, std::size_t n);

// The symbols that occur, lowest first, with their counts, from a sequence's symbol counts:
// one side of the bounds below, found once for many sequences on the other side.
struct symbolList {
    std::size_t size = 0;
    std::array<std::uint8_t, 256> symbol{};
    std::array<std::uint32_t, 256> count{};
};
symbolList listSymbols(const symbolCounts& counts);

// The histogram bound on LCS(a + t, b) for every t, in the slot of t: the sum over c of
// min(countA[c], countB[c + t]) for the symbol counts of a and b. It is 0 exactly when no pair
// matches under t, and so always for t = -256 and t = 256.
using transpositionBounds = std::array<std::size_t, transpositionSlots>;
transpositionBounds histogramBounds(const symbolCounts& countA, const symbolCounts& countB);

// The same bounds for the only transpositions under which a pair can match, t from b's lowest
// symbol minus a's highest to b's highest minus a's lowest: bound[i] for t = first + i, i below
// size (size 0 when a or b is empty). a is given by its symbols (listSymbols), b by its counts
// and its least and greatest symbol (histogramOf). Time proportional to a's symbols times b's
// range, with nothing allocated.
struct boundsRange {
    int first = 0;
    std::size_t size = 0;
    std::array<std::uint32_t, transpositionSlots> bound;
};
boundsRange histogramBoundsOf(const symbolList& a, const symbolCounts& countB, int lowestB,
                              int highestB);

// The bound of t, which lies in the range.
inline std::size_t boundOf(const boundsRange& bounds, int t) {
    return bounds.bound[static_cast<std::size_t>(t - bounds.first)];
}

// Whether s goes before t in the order by bound: the greater bound first, the preferred among
// equal bounds, so that a search that meets the best early can stop at the first bound that
// cannot beat it.
bool beforeByBound(const boundsRange& bounds, int s, int t);

// The transpositions whose bound is not 0, those under which some pair matches, in increasing
// order.
std::vector<int> transpositionsWithMatches(const boundsRange& bounds);

// The same in the order by bound.
std::vector<int> transpositionsByBound(const boundsRange& bounds);

// The transpositions whose bound is at least needed (at least 1), in increasing order, into
// out; returns how many. Nothing allocated.
std::size_t transpositionsReaching(const boundsRange& bounds, std::size_t needed,
                                   std::array<int, transpositionSlots>& out);

// The best transposition of a[0..m) against b[0..n) (both only read): the largest LCS(a + t, b)
// and its t, the least |t| among equals and the lower t on a tie; lcs 0 and t 0 when no pair
// matches. Transpositions whose histogram bound is below minLcs, or cannot beat the best found so
// far, are skipped, and each LCS stops once it cannot reach what it needs (bitParallelLcsAtLeast,
// several transpositions at a time in lanes); so with minLcs > 0 the result is exact only when
// its lcs >= minLcs. Every lcs it gives is the true LCS of its transposition.
struct bestTransposition {
    std::size_t lcs;
    int transposition;
};
// Stops with tindel::detail::Cancelled, between two transpositions, once cancel is requested.
bestTransposition bitParallelBest(const std::uint8_t* a, std::size_t m, const std::uint8_t* b,
                                  std::size_t n, std::size_t minLcs = 0,
                                  const tindel::detail::Cancel& cancel = {});

// The same from a's symbols and masks (listSymbols of its countSymbols, makeBitMasks of
// a[0..m)), built once for many b.
bestTransposition bitParallelBest(const symbolList& symbolsA, const bitMasks& masks,
                                  std::size_t m, const std::uint8_t* b, std::size_t n,
                                  std::size_t minLcs = 0,
                                  const tindel::detail::Cancel& cancel = {});

}  // namespace tindel::detail
