#include "distance/passageBits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <memory>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace tindel::detail {

namespace {

constexpr int symbols = 256;

// The table's vertical deltas D[i][j] - D[i - 1][j], each -1, 0 or +1, with a delta of -1 as a
// set bit of negative and anything but +1 as a set bit of notPositive, bit i - 1 for row i.
//
// One column step, for the rows of one word. With v the delta left of a cell and h the
// horizontal delta D[i - 1][j] - D[i - 1][j - 1] above it, the cell's own deltas are, writing
// h = 1 - c for a deficit c of 0, 1 or 2 handed down the column:
//   match         v' = c - 1, and hands down c' = 1 + v
//   v = -1        v' = c - 1, c' = 0
//   v =  0        v' = min(c, 1), c' = max(c - 1, 0)
//   v = +1        v' = +1, c' = c
// Row 0 hands down c = 1 (its horizontal deltas are 0). The two bits of c, "c >= 2" (two) and
// "c < 1" (notOne), are carry chains, each resolved by one subtraction or addition:
// - two starts at a match with v = +1 and runs up through rows of v = +1: the borrows of
//   notPositive - (match & positive).
// - one starts at a match with v >= 0 or where two arrives at a row of v >= 0, and runs up
//   through rows of v = +1 (where two arrives at a +1 row, one arrives too). Its complement
//   notOne starts at a row of notStart (where one does not start) that is not +1, and runs up
//   through the +1 rows of notStart: the carries of notStart + (notStart & notPositive).
// Row 0's c = 1 is a 0 of notOne coming in, so neither chain needs a constant, and the carry out
// of a word's top bit is the chain's bit there: one bit per chain passes from word to word. Rows
// that stay +1 and never match (pad rows below the pattern, the last word's rows above it) pass
// c = 1 up unchanged and stay +1.
// The same step for four transpositions at once, one per 64-bit lane (GCC's vector types, which
// the four-lane functions below compile to AVX2): the formulas are written once, for both.
// Patterns of at most 16 or 32 symbols take 16 or 8 narrower lanes.
using Lanes = std::uint64_t __attribute__((vector_size(32)));
using Lanes32 = std::uint32_t __attribute__((vector_size(32)));
using Lanes16 = std::uint16_t __attribute__((vector_size(32)));
using Ints64 = std::int64_t __attribute__((vector_size(32)));
using Ints32 = std::int32_t __attribute__((vector_size(32)));
using Ints16 = std::int16_t __attribute__((vector_size(32)));

// The chains' bits out of the top row of the word below, 0 into the first word.
template <typename Word>
struct Chains {
    Word two, notOne;
};

template <typename Word>
inline __attribute__((always_inline)) void firstChains(Chains<Word>& chains) {
    const Word zero = Word{} & 0;
    chains = {zero, zero};
}

// One word of one column: updates notPositive and negative from match (and its complement,
// notMatch) and returns the chains' bits out of each row as two and notOne. top is the word's
// top bit. (Results by reference: a 256-bit value returned from a function outside AVX2 code
// changes the ABI.)
template <typename Word, int top = 63>
inline __attribute__((always_inline)) void stepWord(Word& notPositive, Word& negative,
                                                    const Word& match, const Word& notMatch,
                                                    Chains<Word>& chains, Word& two,
                                                    Word& notOne) {
    const Word vnp = notPositive, vn = negative;
    // Within +1 rows a borrow passes a row whose difference bit is 1, starts at a start and
    // ends at the first row that is not +1.
    const Word startTwo = match & ~vnp;
    const Word difference = vnp - startTwo - chains.two;
    two = (match | difference) & ~vnp;
    const Word twoAbove = (two << 1) | chains.two;
    chains.two = two >> top;
    const Word notStart = vn | (notMatch & ~twoAbove);
    const Word sum = notStart + (notStart & vnp) + chains.notOne;
    notOne = notStart & ~(sum & ~vnp);
    const Word notOneAbove = (notOne << 1) | chains.notOne;
    chains.notOne = notOne >> top;
    const Word minusOrMatch = match | vn;
    negative = minusOrMatch & notOneAbove;
    notPositive = (minusOrMatch | (vnp & notOneAbove)) & ~twoAbove;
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
        std::uint64_t notPositive = 0, negative = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const unsigned c = static_cast<unsigned>(static_cast<int>(b[j]) - t);
            const std::uint64_t inRange =
                std::uint64_t{0} - static_cast<std::uint64_t>(c < symbols);
            const std::uint64_t match = bits[c % symbols] & inRange;
            Chains<std::uint64_t> chains;
            firstChains(chains);
            std::uint64_t two, notOne;
            stepWord(notPositive, negative, match, ~match, chains, two, notOne);
            distance += static_cast<int>((notOne >> lastBit) & 1) -
                        static_cast<int>((two >> lastBit) & 1);
            if (!visit(j + 1, distance)) return;
        }
    } else {
        std::vector<std::uint64_t> notPositive(words, 0), negative(words, 0);
        const std::vector<std::uint64_t> none(words, 0);
        for (std::size_t j = 0; j < n; ++j) {
            const unsigned c = static_cast<unsigned>(static_cast<int>(b[j]) - t);
            const std::uint64_t* match = c < symbols ? bits + c * words : none.data();
            Chains<std::uint64_t> chains;
            firstChains(chains);
            std::uint64_t two = 0, notOne = 0;
            for (std::size_t w = 0; w <= lastWord; ++w)
                stepWord(notPositive[w], negative[w], match[w], ~match[w], chains, two, notOne);
            distance += static_cast<int>((notOne >> lastBit) & 1) -
                        static_cast<int>((two >> lastBit) & 1);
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

// A register of lanes from memory, of any alignment.
template <typename Word>
inline __attribute__((target("avx2"), always_inline)) void load(const void* p, Word& v) {
    std::memcpy(&v, p, sizeof v);
}

// Whether any lane of a comparison's result is set.
template <typename Word>
inline __attribute__((target("avx2"), always_inline)) bool anyLane(const Word& v) {
    __m256i bits;
    std::memcpy(&bits, &v, sizeof bits);
    return _mm256_testz_si256(bits, bits) == 0;
}

// The walk over the lanes of Word (an unsigned vector of 32 bytes, Ints its signed form; its
// elements of `width` bits hold `width` rows of the pattern each when single, else 64 in each of
// `words` words), for `groups` registers of lanes side by side: lane l of group g takes
// t[g * lanes + l]. First the lanes' masks for the symbols of b, once for the walk (symbols
// outside 0..255 under a lane's t take mask 0), then the columns as walkColumns takes them. A
// column's step is a chain of dependent operations, so one register leaves most of the processor
// idle: the groups' chains run interleaved. With least, keeps each lane's least distance and
// earliest end in ends and marks the ends within k (when marks is given and marked); else writes
// every distance. Distances stay at most m, so they fit a lane.
template <typename Word, typename Ints, bool single, bool least, bool marked, std::size_t groups>
__attribute__((target("avx2"))) void batchColumns(const bitMasks& masks, std::size_t m,
                                                  const std::uint8_t* b, std::size_t n,
                                                  const int* t, std::size_t count, int k,
                                                  std::uint8_t* marks, PassageEnd* ends,
                                                  int* distance) {
    using Element = std::remove_cvref_t<decltype(Word{}[0])>;
    constexpr std::size_t lanes = sizeof(Word) / sizeof(Element);
    constexpr std::size_t width = groups * lanes;  // elements of one word of a column
    constexpr int top = 8 * sizeof(Element) - 1;
    const std::size_t words = masks.words;
    // The masks of a column's symbol x, word w, group g start at
    // table[offset + x * xStep + w * wordStep + g * lanes].
    const auto [low, high] = std::minmax_element(b, b + n);
    const int lowest = *low, highest = *high, span = highest - lowest + 1;
    std::ptrdiff_t offset, xStep, wordStep;
    // A pattern in one word takes the top rows of each lane, with pad rows below it, so that the
    // last row's chain bits are the lanes' top bits.
    const unsigned pad = single ? static_cast<unsigned>(top + 1 - static_cast<int>(m)) : 0;
    const unsigned lastBit = static_cast<unsigned>(single ? top : (m - 1) % 64);
    // Each mask's complement lies size elements after it.
    std::unique_ptr<Element[]> table;
    std::size_t size;
    bool consecutive = true;
    for (std::size_t l = 1; l < count; ++l)
        consecutive = consecutive && t[l] == t[0] + static_cast<int>(l);
    if (consecutive) {
        // Lane l takes t[0] + l (lanes past count too, unread), so that the lanes of symbol x
        // read c = x - t[0] - l for consecutive l: one row per word of the masks of c from
        // highest - t[0] down, read from position highest - x on. Built in time span + width,
        // not span * width.
        const std::size_t length = static_cast<std::size_t>(span) + width - 1;
        size = words * length;
        table.reset(new Element[2 * size]);
        for (std::size_t w = 0; w < words; ++w)
            for (std::size_t i = 0; i < length; ++i) {
                const long long c =
                    static_cast<long long>(highest) - t[0] - static_cast<long long>(i);
                table[w * length + i] = static_cast<Element>(
                    c >= 0 && c < symbols
                        ? masks.bits[static_cast<std::size_t>(c) * words + w] << pad
                        : 0);
            }
        offset = highest, xStep = -1, wordStep = static_cast<std::ptrdiff_t>(length);
    } else {
        // For each symbol lowest..highest that occurs in b, the lanes' masks side by side.
        std::array<bool, symbols> present{};
        for (std::size_t j = 0; j < n; ++j) present[b[j]] = true;
        const std::size_t stride = words * width;
        size = static_cast<std::size_t>(span) * stride;
        table.reset(new Element[2 * size]);
        for (int x = lowest; x <= highest; ++x) {
            if (!present[x]) continue;
            Element* row = &table[static_cast<std::size_t>(x - lowest) * stride];
            for (std::size_t w = 0; w < words; ++w)
                for (std::size_t l = 0; l < width; ++l) {
                    const long long c = l < count ? static_cast<long long>(x) - t[l] : -1;
                    row[w * width + l] = static_cast<Element>(
                        c >= 0 && c < symbols
                            ? masks.bits[static_cast<std::size_t>(c) * words + w] << pad
                            : 0);
                }
        }
        offset = -static_cast<std::ptrdiff_t>(lowest) * static_cast<std::ptrdiff_t>(stride);
        xStep = static_cast<std::ptrdiff_t>(stride), wordStep = static_cast<std::ptrdiff_t>(width);
    }
    for (std::size_t i = 0; i < size; ++i) table[size + i] = static_cast<Element>(~table[i]);
    const std::size_t lastWord = words - 1;
    using Signed = std::make_signed_t<Element>;
    Ints d[groups], best[groups], active[groups];
    Word notPositive[groups], negative[groups];
#pragma GCC unroll 8
    for (std::size_t g = 0; g < groups; ++g) {
        d[g] = Ints{} + static_cast<Signed>(m);
        best[g] = d[g] + 1;
        active[g] = Ints{} & 0;
        notPositive[g] = Word{} & 0;
        negative[g] = Word{} & 0;
    }
    for (std::size_t l = 0; l < count; ++l) active[l / lanes][l % lanes] = -1;
    std::array<std::size_t, width> end{};
    // d <= k as d <= k clamped to -1..m, which a lane holds.
    const long long clamped = std::clamp<long long>(k, -1, static_cast<long long>(m));
    const Ints within = Ints{} + static_cast<Signed>(clamped);
    std::unique_ptr<Word[]> state;
    if (!single) {
        // Word w of group g at 2 * (w * groups + g), its negative after it.
        state.reset(new Word[2 * words * groups]);
        for (std::size_t i = 0; i < words * groups; ++i) {
            state[2 * i] = notPositive[0];
            state[2 * i + 1] = negative[0];
        }
    }
    // Each lane's earliest end of its least so far, as a column within the current block of
    // columns (0: none in this block), kept in the lanes without a branch; a block is short
    // enough for a lane to hold its columns.
    constexpr std::size_t block = std::size_t{1} << (top - 1);
    for (std::size_t first = 0; first < n; first += block) {
        const std::size_t last = std::min(n, first + block);
        Ints endInBlock[groups], column = Ints{} & 0;
#pragma GCC unroll 8
        for (std::size_t g = 0; g < groups; ++g) endInBlock[g] = Ints{} & 0;
        for (std::size_t j = first; j < last; ++j) {
            const Element* masksOf = table.get() + (offset + b[j] * xStep);
            Chains<Word> chains[groups];
            Word two[groups], notOne[groups];
#pragma GCC unroll 8
            for (std::size_t g = 0; g < groups; ++g) firstChains(chains[g]);
            if constexpr (single) {
#pragma GCC unroll 8
                for (std::size_t g = 0; g < groups; ++g) {
                    Word match, notMatch;
                    load(masksOf + g * lanes, match);
                    load(masksOf + size + g * lanes, notMatch);
                    stepWord<Word, top>(notPositive[g], negative[g], match, notMatch, chains[g],
                                        two[g], notOne[g]);
                }
            } else {
                for (std::size_t w = 0; w <= lastWord; ++w) {
#pragma GCC unroll 8
                    for (std::size_t g = 0; g < groups; ++g) {
                        const Element* at =
                            masksOf + static_cast<std::ptrdiff_t>(w) * wordStep + g * lanes;
                        Word match, notMatch;
                        load(at, match);
                        load(at + size, notMatch);
                        Word* s = &state[2 * (w * groups + g)];
                        stepWord<Word, top>(s[0], s[1], match, notMatch, chains[g], two[g],
                                            notOne[g]);
                    }
                }
            }
            column += 1;
#pragma GCC unroll 8
            for (std::size_t g = 0; g < groups; ++g) {
                if constexpr (single) {
                    // The top bits as 0 or -1.
                    d[g] -= reinterpret_cast<const Ints&>(notOne[g]) >> top;
                    d[g] += reinterpret_cast<const Ints&>(two[g]) >> top;
                } else {
                    const Word change =
                        ((notOne[g] >> lastBit) & 1) - ((two[g] >> lastBit) & 1);
                    d[g] += reinterpret_cast<const Ints&>(change);
                }
            }
            if constexpr (least) {
#pragma GCC unroll 8
                for (std::size_t g = 0; g < groups; ++g) {
                    const Ints lower = d[g] < best[g];
                    best[g] = lower ? d[g] : best[g];
                    endInBlock[g] = lower ? column : endInBlock[g];
                }
                if constexpr (marked) {
                    Ints near = Ints{} & 0;
#pragma GCC unroll 8
                    for (std::size_t g = 0; g < groups; ++g) near |= (d[g] <= within) & active[g];
                    marks[j] |= static_cast<std::uint8_t>(anyLane(near));
                }
            } else {
                for (std::size_t l = 0; l < count; ++l)
                    distance[l * n + j] = static_cast<int>(d[l / lanes][l % lanes]);
            }
        }
        if constexpr (least)
            for (std::size_t l = 0; l < count; ++l) {
                const std::size_t inBlock =
                    static_cast<std::size_t>(endInBlock[l / lanes][l % lanes]);
                if (inBlock != 0) end[l] = first + inBlock;
            }
    }
    if constexpr (least)
        for (std::size_t l = 0; l < count; ++l)
            ends[l] = {static_cast<int>(best[l / lanes][l % lanes]), end[l]};
}

bool hasBatchedPassages() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

// The groups of lanes that count transpositions take, at most maxGroups.
constexpr std::size_t maxGroups = 6;
static_assert(16 * maxGroups <= passageLanes);

template <typename Word, typename Ints, bool single, bool least, bool marked>
void groupsOf(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
              const int* t, std::size_t count, int k, std::uint8_t* marks, PassageEnd* ends,
              int* distance) {
    using Element = std::remove_cvref_t<decltype(Word{}[0])>;
    constexpr std::size_t lanes = sizeof(Word) / sizeof(Element);
    const auto walk = [&]<std::size_t groups>() {
        batchColumns<Word, Ints, single, least, marked, groups>(masks, m, b, n, t, count, k,
                                                                marks, ends, distance);
    };
    switch ((count + lanes - 1) / lanes) {
        case 1: return walk.template operator()<1>();
        case 2: return walk.template operator()<2>();
        case 3: return walk.template operator()<3>();
        case 4: return walk.template operator()<4>();
        case 5: return walk.template operator()<5>();
        default: return walk.template operator()<maxGroups>();
    }
}

template <typename Word, typename Ints, bool single, bool least>
void withMarks(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
               const int* t, std::size_t count, int k, std::uint8_t* marks, PassageEnd* ends,
               int* distance) {
    if (least && marks != nullptr)
        groupsOf<Word, Ints, single, least, true>(masks, m, b, n, t, count, k, marks, ends,
                                                  distance);
    else
        groupsOf<Word, Ints, single, least, false>(masks, m, b, n, t, count, k, marks, ends,
                                                   distance);
}

template <bool least>
void batch(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
           const int* t, std::size_t count, int k, std::uint8_t* marks, PassageEnd* ends,
           int* distance) {
    if (m <= 16)
        withMarks<Lanes16, Ints16, true, least>(masks, m, b, n, t, count, k, marks, ends, distance);
    else if (m <= 32)
        withMarks<Lanes32, Ints32, true, least>(masks, m, b, n, t, count, k, marks, ends, distance);
    else if (m <= 64)
        withMarks<Lanes, Ints64, true, least>(masks, m, b, n, t, count, k, marks, ends, distance);
    else
        withMarks<Lanes, Ints64, false, least>(masks, m, b, n, t, count, k, marks, ends, distance);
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

std::size_t passageRegister(std::size_t m) {
    if (!hasBatchedPassages()) return 1;
    return m <= 16 ? 16 : m <= 32 ? 8 : 4;
}

std::size_t passageBatch(std::size_t m) {
    return passageRegister(m) * (hasBatchedPassages() ? maxGroups : 1);
}

std::size_t passageWalk(std::size_t m, std::size_t n) {
    const std::size_t words = (m + 63) / 64, most = passageBatch(m);
    return n > (std::size_t{1} << 22) / (most * std::max<std::size_t>(words, 1))
               ? passageRegister(m)
               : most;
}

void passageEndsBatch(const bitMasks& masks, std::size_t m, const std::uint8_t* b,
                      std::size_t n, const int* t, std::size_t count, int k,
                      std::uint8_t* marks, PassageEnd* ends) {
    if (m == 0 || n == 0 || !hasBatchedPassages()) {
        for (std::size_t l = 0; l < count; ++l)
            ends[l] = passageEnds(masks, m, b, n, t[l], k, marks, nullptr);
        return;
    }
    batch<true>(masks, m, b, n, t, count, k, marks, ends, nullptr);
}

void passageDistancesBatch(const bitMasks& masks, std::size_t m, const std::uint8_t* b,
                           std::size_t n, const int* t, std::size_t count, int* distance) {
    if (m == 0 || n == 0 || !hasBatchedPassages()) {
        for (std::size_t l = 0; l < count; ++l)
            passageDistances(masks, m, b, n, t[l], distance + l * n);
        return;
    }
    batch<false>(masks, m, b, n, t, count, 0, nullptr, nullptr, distance);
}

}  // namespace tindel::detail
