#include "distance/passageBits.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <type_traits>
#include <utility>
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
using Ints8 = std::int8_t __attribute__((vector_size(32)));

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

// r = a & ~b, for lanes in AVX2's one instruction: GCC computes a complement that has several
// uses once, by an exclusive or, and then ands it, an operation more on each step's chain.
// (Clang makes the one instruction itself, and takes no 256-bit register operand in code
// outside AVX2.)
template <typename Word>
inline __attribute__((always_inline)) void andNot(const Word& a, const Word& b, Word& r) {
#if !defined(__clang__)
    if constexpr (sizeof(Word) == 32) {
        asm("vpandn %2, %1, %0" : "=x"(r) : "x"(b), "xm"(a));
        return;
    }
#endif
    r = a & ~b;
}

// One word of one column: updates notPositive and negative from match (and its complement,
// notMatch) and returns the chains' bits out of each row as two and notOne, and those coming
// into each row from the row below as twoAbove and notOneAbove. top is the word's top bit.
// (Results by reference: a 256-bit value returned from a function outside AVX2 code changes the
// ABI.)
template <typename Word, int top = 63>
inline __attribute__((always_inline)) void stepWord(Word& notPositive, Word& negative,
                                                    const Word& match, const Word& notMatch,
                                                    Chains<Word>& chains, Word& two,
                                                    Word& notOne, Word& twoAbove,
                                                    Word& notOneAbove) {
    const Word vnp = notPositive, vn = negative;
    // The borrow or carry into each row, its bits of the operands and the result taken together,
    // is the chain's bit of the row below: each chain's bits come into the rows above two
    // operations sooner on the column's chain of dependent ones, and one operation cheaper,
    // than by shifting the chain, which only the distance and the next word need.
    Word startTwo, notStartTwo, kill, killOne, newPositive;
    andNot(match, vnp, startTwo);
    const Word difference = vnp - startTwo - chains.two;
    // Within +1 rows a borrow passes a row whose difference bit is 1, starts at a start and
    // ends at the first row that is not +1.
    andNot(match | difference, vnp, two);
    const Word notPositiveOrMatch = vnp | match;
    twoAbove = notPositiveOrMatch ^ difference;
    chains.two = two >> top;
    andNot(notMatch, twoAbove, notStartTwo);
    const Word notStart = vn | notStartTwo;
    const Word carried = notStart & vnp;
    const Word sum = notStart + carried + chains.notOne;
    andNot(notStart, vnp, kill);
    notOneAbove = kill ^ sum;
    andNot(notStart, sum, killOne);
    notOne = carried | killOne;
    chains.notOne = notOne >> top;
    const Word minusOrMatch = match | vn;
    negative = minusOrMatch & notOneAbove;
    andNot(minusOrMatch | (vnp & notOneAbove), twoAbove, newPositive);
    notPositive = newPositive;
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
            std::uint64_t two, notOne, twoAbove, notOneAbove;
            stepWord(notPositive, negative, match, ~match, chains, two, notOne, twoAbove,
                     notOneAbove);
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
            std::uint64_t two = 0, notOne = 0, twoAbove, notOneAbove;
            for (std::size_t w = 0; w <= lastWord; ++w)
                stepWord(notPositive[w], negative[w], match[w], ~match[w], chains, two, notOne,
                         twoAbove, notOneAbove);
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

// The lanes of two registers in one of elements half as wide, each holding its lane's sign (AVX2's
// packing with saturation, which takes the halves of 128 bits of each in turn); one register as it
// is.
template <typename Word, typename Counter, std::size_t per>
inline __attribute__((target("avx2"), always_inline)) void signs(const Word (&lanes)[per],
                                                                 Counter& packed) {
    if constexpr (per == 1) {
        std::memcpy(&packed, &lanes[0], sizeof packed);
    } else {
        __m256i low, high, both;
        std::memcpy(&low, &lanes[0], sizeof low);
        std::memcpy(&high, &lanes[1], sizeof high);
        if constexpr (sizeof(Word{}[0]) == 4)
            both = _mm256_packs_epi32(low, high);
        else
            both = _mm256_packs_epi16(low, high);
        std::memcpy(&packed, &both, sizeof packed);
    }
}

// Whether any lane of a comparison's result is set.
template <typename Word>
inline __attribute__((target("avx2"), always_inline)) bool anyLane(const Word& v) {
    __m256i bits;
    std::memcpy(&bits, &v, sizeof bits);
    return _mm256_testz_si256(bits, bits) == 0;
}

// The groups of lanes that count transpositions take, at most maxGroups.
constexpr std::size_t maxGroups = 6;
static_assert(16 * maxGroups <= passageLanes);

// walk.template operator()<r>() for r = registers, 1 to most.
template <std::size_t most, typename Walk>
void withRegisters(std::size_t registers, const Walk& walk) {
    if constexpr (most > 1)
        if (registers < most) return withRegisters<most - 1>(registers, walk);
    walk.template operator()<most>();
}

// The least and the greatest symbol of b[0..n), n >= 1, 32 at a time: the scalar search was a
// tenth of a walk of 40 lanes at m = 20.
__attribute__((target("avx2"))) inline std::pair<int, int> symbolRange(const std::uint8_t* b,
                                                                       std::size_t n) {
    int lowest = b[0], highest = b[0];
    std::size_t j = 0;
    if (n >= 32) {
        __m256i low = _mm256_set1_epi8(-1), high = _mm256_setzero_si256();
        for (; j + 32 <= n; j += 32) {
            __m256i x;
            std::memcpy(&x, b + j, sizeof x);
            low = _mm256_min_epu8(low, x);
            high = _mm256_max_epu8(high, x);
        }
        std::uint8_t lows[32], highs[32];
        std::memcpy(lows, &low, sizeof lows);
        std::memcpy(highs, &high, sizeof highs);
        for (int i = 0; i < 32; ++i) {
            lowest = std::min<int>(lowest, lows[i]);
            highest = std::max<int>(highest, highs[i]);
        }
    }
    for (; j < n; ++j) {
        lowest = std::min<int>(lowest, b[j]);
        highest = std::max<int>(highest, b[j]);
    }
    return {lowest, highest};
}

// The lanes' masks for the symbols of b, built once for a walk: those of symbol x, word w,
// register g of lanes at table[offset + x * xStep + w * wordStep + g * lanes], their complements
// size elements after them.
template <typename Element>
struct LaneMasks {
    std::unique_ptr<Element[]> table;
    std::size_t size;
    std::ptrdiff_t offset, xStep, wordStep;
};

// The columns of b for `groups` registers of lanes of Word (an unsigned vector of 32 bytes, Ints
// its signed form; its elements hold the pattern's rows at their top when single, else 64 in
// each of `words` words) side by side, registers first .. first + groups of the masks: lane l
// of register g takes t[l] of lane g * lanes + l of those given, count of them in all. A
// column's step is a chain of dependent operations, so one register leaves most of the
// processor idle: the registers' chains run interleaved. With keepLeast, keeps each lane's least
// distance for least[l] and marks the ends within k (when marked); else writes every distance,
// distance[l * n + j - 1] for end j. Distances stay at most m, so they fit a lane.
template <typename Word, typename Ints, bool single, bool full, bool keepLeast, bool marked,
          std::size_t groups>
__attribute__((target("avx2"))) void walkLanes(
    const LaneMasks<std::remove_cvref_t<decltype(Word{}[0])>>& laneMasks, std::size_t first,
    std::size_t words, std::size_t m, const std::uint8_t* b, std::size_t n, std::size_t count,
    int k, std::uint8_t* marks, int* least, int* distance) {
    using Element = std::remove_cvref_t<decltype(Word{}[0])>;
    constexpr std::size_t lanes = sizeof(Word) / sizeof(Element);
    constexpr int top = 8 * sizeof(Element) - 1;
    const Element* table = laneMasks.table.get() + first * lanes;
    const std::size_t size = laneMasks.size;
    const std::ptrdiff_t offset = laneMasks.offset, xStep = laneMasks.xStep,
                         wordStep = laneMasks.wordStep;
    const unsigned lastBit = static_cast<unsigned>(single ? top : (m - 1) % 64);
    const std::size_t lastWord = words - 1;
    // The distances of `per` registers of lanes in one register of Counter, each lane's distance
    // at place(lane).
    constexpr std::size_t per = single && sizeof(Element) < 8 ? 2 : 1;
    constexpr std::size_t counters = (groups + per - 1) / per;
    using Counter = std::conditional_t<per == 1, Ints, std::conditional_t<sizeof(Element) == 2,
                                                                          Ints8, Ints16>>;
    using Count = std::remove_cvref_t<decltype(Counter{}[0])>;
    const auto place = [](std::size_t l) {
        const std::size_t g = l / lanes, i = l % lanes, half = lanes / 2;
        if constexpr (per == 1) return std::pair{g, i};
        return std::pair{g / per, i / half * lanes + g % per * half + i % half};
    };
    Counter d[counters], best[counters], nearBelow[counters];
    Word notPositive[groups], negative[groups];
    // d <= k as d < k + 1 clamped to 0..m + 1, which a lane holds; 0 in the lanes past count,
    // which no distance is below.
    const Count below =
        static_cast<Count>(std::clamp<long long>(k, -1, static_cast<long long>(m)) + 1);
#pragma GCC unroll 8
    for (std::size_t r = 0; r < counters; ++r) {
        d[r] = Counter{} + static_cast<Count>(m);
        best[r] = d[r];
        nearBelow[r] = Counter{} & 0;
    }
    for (std::size_t l = 0; l < count; ++l) {
        const auto [r, i] = place(l);
        nearBelow[r][i] = below;
    }
#pragma GCC unroll 8
    for (std::size_t g = 0; g < groups; ++g) {
        notPositive[g] = Word{} & 0;
        negative[g] = Word{} & 0;
    }
    std::unique_ptr<Word[]> state;
    if (!single) {
        // Word w of group g at 2 * (w * groups + g), its negative after it.
        state.reset(new Word[2 * words * groups]);
        for (std::size_t i = 0; i < 2 * words * groups; ++i) state[i] = negative[0];
    }
    // The masks of the next column are found while this one's are walked: their address is a
    // chain of dependent loads and operations longer than a column's step.
    const Element* nextMasks = table + (offset + b[0] * xStep);
    for (std::size_t j = 0; j < n; ++j) {
        const Element* masksOf = nextMasks;
        nextMasks = table + (offset + b[j + 1 < n ? j + 1 : j] * xStep);
        if constexpr (single) {
#pragma GCC unroll 8
            for (std::size_t r = 0; r < counters; ++r) {
                // The last row's chain bits: d gains 1 where notOne's is set and loses 1 where
                // two's. With a spare row above the pattern, they are the top bits of those
                // coming into it.
                Word gains[per], losses[per];
#pragma GCC unroll 2
                for (std::size_t p = 0; p < per; ++p) {
                    const std::size_t g = r * per + p;
                    if (g == groups) {
                        gains[p] = losses[p] = Word{} & 0;
                        continue;
                    }
                    Chains<Word> chains;
                    firstChains(chains);
                    Word match, notMatch, two, notOne, twoAbove, notOneAbove;
                    load(masksOf + g * lanes, match);
                    load(masksOf + size + g * lanes, notMatch);
                    stepWord<Word, top>(notPositive[g], negative[g], match, notMatch, chains, two,
                                        notOne, twoAbove, notOneAbove);
                    gains[p] = full ? notOne : notOneAbove;
                    losses[p] = full ? two : twoAbove;
                }
                Counter up, down;
                signs(gains, up);
                signs(losses, down);
                d[r] -= up < 0;
                d[r] += down < 0;
            }
        } else {
            Chains<Word> chains[groups];
            Word two[groups], notOne[groups], twoAbove, notOneAbove;
#pragma GCC unroll 8
            for (std::size_t g = 0; g < groups; ++g) firstChains(chains[g]);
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
                                        notOne[g], twoAbove, notOneAbove);
                }
            }
#pragma GCC unroll 8
            for (std::size_t g = 0; g < groups; ++g) {
                const Word change = ((notOne[g] >> lastBit) & 1) - ((two[g] >> lastBit) & 1);
                d[g] += reinterpret_cast<const Counter&>(change);
            }
        }
        if constexpr (keepLeast) {
#pragma GCC unroll 8
            for (std::size_t r = 0; r < counters; ++r) best[r] = d[r] < best[r] ? d[r] : best[r];
            if constexpr (marked) {
                Counter near = Counter{} & 0;
#pragma GCC unroll 8
                for (std::size_t r = 0; r < counters; ++r) near |= d[r] < nearBelow[r];
                marks[j] |= static_cast<std::uint8_t>(anyLane(near));
            }
        } else {
            for (std::size_t l = 0; l < count; ++l) {
                const auto [r, i] = place(l);
                distance[l * n + j] = static_cast<int>(d[r][i]);
            }
        }
    }
    if constexpr (keepLeast)
        for (std::size_t l = 0; l < count; ++l) {
            const auto [r, i] = place(l);
            least[l] = static_cast<int>(best[r][i]);
        }
}

// Lanes of Word for t[0..count) (1 to groups registers of lanes): the lanes' masks, then the
// columns as walkLanes takes them. (The registers of lanes outgrow the processor's 16 from three
// up, but walking them in passes of three was slower.)
template <typename Word, typename Ints, bool single, bool keepLeast, bool marked,
          std::size_t groups>
__attribute__((target("avx2"))) void batchColumns(const bitMasks& masks, std::size_t m,
                                                  const std::uint8_t* b, std::size_t n,
                                                  const int* t, std::size_t count, int k,
                                                  std::uint8_t* marks, int* least,
                                                  int* distance) {
    using Element = std::remove_cvref_t<decltype(Word{}[0])>;
    constexpr std::size_t lanes = sizeof(Word) / sizeof(Element);
    constexpr std::size_t width = groups * lanes;  // elements of one word of a column
    constexpr int top = 8 * sizeof(Element) - 1;
    const std::size_t words = masks.words;
    const auto [lowest, highest] = symbolRange(b, n);
    const int span = highest - lowest + 1;
    std::ptrdiff_t offset, xStep, wordStep;
    // A pattern in one word takes the top rows of each lane but one, a spare row above it
    // (unless it fills the lane), and pad rows below it, so that the last row's chain bits are
    // the sign bits of those coming into the spare row (or of the chains themselves).
    const int topRow = static_cast<int>(m) == top + 1 ? top : top - 1;
    const unsigned pad = single ? static_cast<unsigned>(topRow + 1 - static_cast<int>(m)) : 0;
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
    const LaneMasks<Element> laneMasks{std::move(table), size, offset, xStep, wordStep};
    if (single && m == top + 1)
        walkLanes<Word, Ints, single, true, keepLeast, marked, groups>(
            laneMasks, 0, words, m, b, n, count, k, marks, least, distance);
    else
        walkLanes<Word, Ints, single, false, keepLeast, marked, groups>(
            laneMasks, 0, words, m, b, n, count, k, marks, least, distance);
}

bool hasBatchedPassages() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}


template <typename Word, typename Ints, bool single, bool keepLeast, bool marked>
void groupsOf(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
              const int* t, std::size_t count, int k, std::uint8_t* marks, int* least,
              int* distance) {
    using Element = std::remove_cvref_t<decltype(Word{}[0])>;
    constexpr std::size_t lanes = sizeof(Word) / sizeof(Element);
    const auto walk = [&]<std::size_t groups>() {
        batchColumns<Word, Ints, single, keepLeast, marked, groups>(masks, m, b, n, t, count, k,
                                                                marks, least, distance);
    };
    withRegisters<maxGroups>((count + lanes - 1) / lanes, walk);
}

template <typename Word, typename Ints, bool single, bool keepLeast>
void withMarks(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
               const int* t, std::size_t count, int k, std::uint8_t* marks, int* least,
               int* distance) {
    if (keepLeast && marks != nullptr)
        groupsOf<Word, Ints, single, keepLeast, true>(masks, m, b, n, t, count, k, marks, least,
                                                  distance);
    else
        groupsOf<Word, Ints, single, keepLeast, false>(masks, m, b, n, t, count, k, marks, least,
                                                   distance);
}

template <bool keepLeast>
void batch(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
           const int* t, std::size_t count, int k, std::uint8_t* marks, int* least,
           int* distance) {
    if (m <= 16)
        withMarks<Lanes16, Ints16, true, keepLeast>(masks, m, b, n, t, count, k, marks, least, distance);
    else if (m <= 32)
        withMarks<Lanes32, Ints32, true, keepLeast>(masks, m, b, n, t, count, k, marks, least, distance);
    else if (m <= 64)
        withMarks<Lanes, Ints64, true, keepLeast>(masks, m, b, n, t, count, k, marks, least, distance);
    else
        withMarks<Lanes, Ints64, false, keepLeast>(masks, m, b, n, t, count, k, marks, least, distance);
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

void passageLeastBatch(const bitMasks& masks, std::size_t m, const std::uint8_t* b,
                       std::size_t n, const int* t, std::size_t count, int k, std::uint8_t* marks,
                       int* least) {
    if (m == 0 || n == 0 || !hasBatchedPassages()) {
        for (std::size_t l = 0; l < count; ++l)
            least[l] = passageEnds(masks, m, b, n, t[l], k, marks, nullptr).distance;
        return;
    }
    batch<true>(masks, m, b, n, t, count, k, marks, least, nullptr);
}

std::size_t passageEnd(const bitMasks& masks, std::size_t m, const std::uint8_t* b, std::size_t n,
                       int t, int distance) {
    if (n == 0) return 0;
    if (m == 0 || t <= -symbols || t >= symbols) return static_cast<long long>(m) <= distance;
    std::size_t end = 0;
    walk(masks, m, b, n, t, [&](std::size_t j, int d) {
        if (d <= distance) end = j;
        return end == 0;
    });
    return end;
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
