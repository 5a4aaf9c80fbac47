#include "distance/passageBits.h"

#include <algorithm>
#include <array>
#include <vector>

namespace tindel::detail {

namespace {

constexpr int symbols = 256;

// The table's vertical deltas D[i][j] - D[i - 1][j], each -1, 0 or +1, with a delta of -1 as a
// set bit of negative and +1 as a set bit of positive, bit i - 1 for row i.
//
// One column step, for the rows of one word. With v the delta left of a cell and h the
// horizontal delta D[i - 1][j] - D[i - 1][j - 1] above it, the cell's own deltas are, writing
// h = 1 - c for a deficit c of 0, 1 or 2 handed down the column:
//   match         v' = c - 1, and hands down c' = 1 + v
//   v = -1        v' = c - 1, c' = 0
//   v =  0        v' = min(c, 1), c' = max(c - 1, 0)
//   v = +1        v' = +1, c' = c
// Row 0 hands down c = 1 (its horizontal deltas are 0). The two bits of c, "c >= 2" (two) and
// "c >= 1" (one), are carry chains, each resolved by one addition: two starts at a match with
// v = +1 and runs up through rows of v = +1; one starts at a match with v >= 0 or where two
// arrives at a row of v = 0, and runs up through rows of v = +1. The carries between words are
// passed in and out.
struct Chains {
    std::uint64_t twoCarry = 0, oneCarry = 1;  // the additions' carries into the next word
    std::uint64_t twoIn = 0, oneIn = 1;        // the chains' bits handed to the next word's row
};

// Adds x + y + carry, leaving the carry out in carry.
inline std::uint64_t addWithCarry(std::uint64_t x, std::uint64_t y, std::uint64_t& carry) {
    const std::uint64_t partial = x + y;
    const std::uint64_t sum = partial + carry;
    carry = static_cast<std::uint64_t>(partial < x) | static_cast<std::uint64_t>(sum < partial);
    return sum;
}

// One word of one column: updates positive and negative from match and returns the chains'
// bits out of each row (the deficit c' handed down) as two and one.
inline void stepWord(std::uint64_t& positive, std::uint64_t& negative, std::uint64_t match,
                     Chains& chains, std::uint64_t& two, std::uint64_t& one) {
    const std::uint64_t vp = positive, vn = negative;
    const std::uint64_t zero = ~(vp | vn);
    const std::uint64_t startTwo = vp & match;
    const std::uint64_t sumTwo = addWithCarry(vp, startTwo, chains.twoCarry);
    two = startTwo | (vp & (sumTwo ^ vp ^ startTwo));
    const std::uint64_t twoAbove = (two << 1) | chains.twoIn;
    chains.twoIn = two >> 63;
    const std::uint64_t startOne = (match & ~vn) | (~match & zero & twoAbove);
    const std::uint64_t spanOne = vp | startOne;
    const std::uint64_t sumOne = addWithCarry(spanOne, startOne, chains.oneCarry);
    one = startOne | (vp & (sumOne ^ spanOne ^ startOne));
    const std::uint64_t oneAbove = (one << 1) | chains.oneIn;
    chains.oneIn = one >> 63;
    const std::uint64_t minusOrMatch = match | vn;
    positive = (minusOrMatch & twoAbove) | (~match & ((zero & oneAbove) | vp));
    negative = minusOrMatch & ~oneAbove;
}

// Walks the columns of b under t, calling visit(j, distance) with the last row's value at each
// end j = 1..n until it returns false. The pattern of m >= 1 symbols fits one word when single.
template <bool single, typename Visit>
void walkColumns(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
                 int t, Visit visit) {
    const std::size_t words = masks.words;
    const std::size_t lastWord = (m - 1) / 64, lastBit = (m - 1) % 64;
    const std::uint64_t* bits = masks.bits.data();
    int distance = static_cast<int>(m);
    if constexpr (single) {
        // The whole column in two registers; a symbol outside 0..255 under t takes mask 0.
        std::uint64_t positive = ~std::uint64_t{0}, negative = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const unsigned c = static_cast<unsigned>(static_cast<int>(b[j]) - t);
            const std::uint64_t inRange =
                std::uint64_t{0} - static_cast<std::uint64_t>(c < symbols);
            Chains chains;
            std::uint64_t two, one;
            stepWord(positive, negative, bits[c % symbols] & inRange, chains, two, one);
            distance += 1 - static_cast<int>((two >> lastBit) & 1) -
                        static_cast<int>((one >> lastBit) & 1);
            if (!visit(j + 1, distance)) return;
        }
    } else {
        std::vector<std::uint64_t> positive(words, ~std::uint64_t{0}), negative(words, 0);
        const std::vector<std::uint64_t> none(words, 0);
        for (std::size_t j = 0; j < n; ++j) {
            const unsigned c = static_cast<unsigned>(static_cast<int>(b[j]) - t);
            const std::uint64_t* match = c < symbols ? bits + c * words : none.data();
            Chains chains;
            std::uint64_t two = 0, one = 0;
            for (std::size_t w = 0; w <= lastWord; ++w)
                stepWord(positive[w], negative[w], match[w], chains, two, one);
            distance += 1 - static_cast<int>((two >> lastBit) & 1) -
                        static_cast<int>((one >> lastBit) & 1);
            if (!visit(j + 1, distance)) return;
        }
    }
}

template <typename Visit>
void walk(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n, int t,
          Visit visit) {
    if (masks.words == 1)
        walkColumns<true>(masks, m, b, n, t, visit);
    else
        walkColumns<false>(masks, m, b, n, t, visit);
}

}  // namespace

void passageDistances(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
                      int t, int* distance) {
    if (m == 0 || t <= -symbols || t >= symbols) {
        // Nothing matches: the nearest passage is the empty one, m away.
        std::fill(distance, distance + n, static_cast<int>(m));
        return;
    }
    walk(masks, m, b, n, t, [distance](std::size_t j, int d) {
        distance[j - 1] = d;
        return true;
    });
}

PassageEnd passageEnds(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
                       int t, int cutoff, std::uint8_t* marks, const PassageCounts* counts) {
    PassageEnd best{static_cast<int>(m), 0};
    if (n == 0) return best;
    if (m == 0 || t <= -symbols || t >= symbols) {
        // Every end at distance m, the first one earliest.
        if (marks != nullptr && static_cast<long long>(m) <= cutoff) std::fill(marks, marks + n, 1);
        return {static_cast<int>(m), 1};
    }
    best.distance = static_cast<int>(m) + 1;
    const auto keep = [&](std::size_t j, int d) {
        if (d < best.distance) best = {d, j};
        if (marks != nullptr && d <= cutoff) marks[j - 1] = 1;
    };
    if (counts == nullptr || static_cast<long long>(cutoff) >= static_cast<long long>(m)) {
        walk(masks, m, b, n, t, [&](std::size_t j, int d) {
            keep(j, d);
            return true;
        });
        return best;
    }
    // A passage ending after j holds at most `bound` matched pairs among b[j..n) (the histogram
    // bound of the rest of b), so it is at least distance(j) - bound away: once that exceeds
    // cutoff, no later end can come within it.
    std::array<std::uint32_t, symbols> rest;
    for (int c = 0; c < symbols; ++c) rest[c] = static_cast<std::uint32_t>((*counts->b)[c]);
    const symbolCounts& inA = *counts->a;
    long long bound = static_cast<long long>(counts->bound);
    bool stopped = false;
    walk(masks, m, b, n, t, [&](std::size_t j, int d) {
        keep(j, d);
        const int symbol = b[j - 1];
        const std::uint32_t left = --rest[symbol];
        const int c = symbol - t;
        if (c >= 0 && c < symbols && left < inA[c]) --bound;
        if (d - bound > cutoff) {
            stopped = true;
            return false;
        }
        return true;
    });
    if (stopped && best.distance > cutoff) best.end = 0;
    return best;
}

}  // namespace tindel::detail
