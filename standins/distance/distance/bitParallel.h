// Stand-in with the agreed interface of the bit-parallel kernel (plain tables inside).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct bitMasks {
    std::size_t words;
    std::vector<std::uint64_t> bits;
};
bitMasks makeBitMasks(const std::uint8_t* a, std::size_t m);
std::size_t bitParallelLcs(const bitMasks& masks, const std::uint8_t* b, std::size_t n, int t);
using symbolCounts = std::array<std::size_t, 256>;
symbolCounts countSymbols(const std::uint8_t* s, std::size_t n);
// An upper bound on the common subsequence under t: symbols are paired by count, ignoring order.
std::size_t histogramBound(const symbolCounts& countA, const symbolCounts& countB, int t);
struct bestTransposition {
    std::size_t lcs;
    int transposition;
};
// minLcs prunes by the bound alone, so the result can fall below it: {1, 2} against {2, 1} with
// minLcs 2 returns 1 at t = 0.
bestTransposition bitParallelBest(const std::uint8_t* a, std::size_t m, const std::uint8_t* b,
                                  std::size_t n, std::size_t minLcs = 0);
