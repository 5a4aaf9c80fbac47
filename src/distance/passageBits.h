// The free-start indel table of a pattern against a text by bit vectors: for one transposition,
// the distance of the pattern to the nearest passage ending at each text position, 64 rows of
// the table per word.
#pragma once

#include <cstddef>
#include <cstdint>

#include "distance/bitParallel.h"

namespace tindel::detail {

// The least distance over the ends of the text and the earliest end that reaches it (1-based).
struct PassageEnd {
    int distance;
    std::size_t end;
};

// For j = 1..n, into distance[j - 1]: the least indel distance between a + t and a passage of
// b ending at j, the empty passage included (column j of the last row of the free-start table,
// row 0 all 0). a has length m and match masks `masks` (makeBitMasks), b is b[0..n); both only
// read. Time n * masks.words word steps. For m == 0 every distance is 0.
void passageDistances(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
                      int t, int* distance);

// What a search may skip, for passageEnds: the symbol counts of a and of b (countSymbols), and
// the histogram bound of t (histogramBounds).
struct PassageCounts {
    const symbolCounts* a;
    const symbolCounts* b;
    std::size_t bound;
};

// The least of those distances over the ends 1..n with the earliest end reaching it; {m, 0}
// when n is 0. When marks is given (n bytes), sets marks[j - 1] to 1 for each end j at distance
// cutoff or less and leaves the other bytes as they are. With counts given and cutoff < m, stops
// as soon as no later end can come within cutoff (a passage ending later gains at most one per
// remaining symbol of b that the histogram bound still allows); then, when no end so far came
// within cutoff, returns a distance above cutoff (not the least) and end 0. Whenever the least
// is at most cutoff, the result and the marks are exact. Reads its inputs only.
PassageEnd passageEnds(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
                       int t, int cutoff, std::uint8_t* marks, const PassageCounts* counts);

// Several transpositions at once: the kernel's words for several transpositions side by side,
// one per lane of a 256-bit register where the processor has AVX2 (one after the other
// elsewhere), which is what makes a pair's many transpositions cheap. A pattern of at most 16
// symbols takes 16 lanes, of at most 32 takes 8, a longer one 4; and up to 6 such registers go
// through the text in one walk, their steps interleaved (three cost about 1.7 times one). A run
// of consecutive transpositions (t[l] = t[0] + l) is set up in less time than any other mix.

// How many transpositions the functions below take at once for a pattern of m symbols (1 where
// the processor has no AVX2).
std::size_t passageBatch(std::size_t m);

// How many of them one register holds (1 where the processor has no AVX2): a walk of that many
// costs nearly as much as one of twice as many.
std::size_t passageRegister(std::size_t m);

// How many transpositions to hand to one walk over a text of n symbols: passageBatch(m), but
// only one register's worth when the walk would be long (its lanes by words by columns over
// 2^22), since callers check for a request to stop between walks and passageDistancesBatch's
// caller keeps a row of n distances per lane.
std::size_t passageWalk(std::size_t m, std::size_t n);

// The most that passageBatch gives, for the callers' arrays.
constexpr std::size_t passageLanes = 96;

// For each t[l], l < count (1 to passageBatch(m)): the least distance over the ends 1..n of b,
// into least[l], as passageEnds without counts gives it (m when n is 0). Not its end, which
// would cost the walk a register and some operations per lane and column, while a caller needs
// the end of one lane at most: passageEnd finds it. When marks is given (n bytes), sets
// marks[j - 1] to 1 for each end j at distance k or less under some t[l], and leaves the other
// bytes as they are. Reads its inputs only.
void passageLeastBatch(const bitMasks& masks, std::size_t m, const std::uint8_t* b,
                       std::size_t n, const int* t, std::size_t count, int k, std::uint8_t* marks,
                       int* least);

// The earliest end j (1..n) at `distance` or less under t, 0 when there is none: for the least
// distance (passageLeastBatch), the end that passageEnds gives with it. The walk stops there.
// Reads its inputs only.
std::size_t passageEnd(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
                       int t, int distance);

// passageDistances for each t[l], l < count, into distance[l * n .. l * n + n).
void passageDistancesBatch(const bitMasks& masks, std::size_t m, const std::uint8_t* b,
                           std::size_t n, const int* t, std::size_t count, int* distance);

}  // namespace tindel::detail
