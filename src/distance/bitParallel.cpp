#include "distance/bitParallel.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

namespace tindel::detail {

namespace {

constexpr int symbols = 256;

// One word of one column of the recurrence V' = (V + (V & M)) | (V & ~M), the sum taking the carry
// from the word below and leaving its own in carry. The carry out is found by comparison, which
// every compiler turns into the carry flag.
inline std::uint64_t step(std::uint64_t v, std::uint64_t mask, std::uint64_t& carry) {
    const std::uint64_t u = v & mask;
    const std::uint64_t partial = v + u;
    const std::uint64_t sum = partial + carry;
    carry = static_cast<std::uint64_t>(partial < v) | static_cast<std::uint64_t>(sum < partial);
    return sum | (v - u);
}

// Advances the bit vector V (words words) over the columns whose mask rows start at
// bits + rows[0..count), one column after the other. The hot path: masks and V contiguous, no
// branch inside a column, and four columns per pass over the words, so that four carry chains
// run side by side instead of one waiting on each word below.
void advance(std::uint64_t* V, std::size_t words, const std::uint64_t* bits,
             const std::size_t* rows, std::size_t count) {
    std::size_t column = 0;
    for (; column + 4 <= count; column += 4) {
        const std::uint64_t* M0 = bits + rows[column];
        const std::uint64_t* M1 = bits + rows[column + 1];
        const std::uint64_t* M2 = bits + rows[column + 2];
        const std::uint64_t* M3 = bits + rows[column + 3];
        std::uint64_t c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        for (std::size_t w = 0; w < words; ++w)
            V[w] = step(step(step(step(V[w], M0[w], c0), M1[w], c1), M2[w], c2), M3[w], c3);
    }
    for (; column < count; ++column) {
        const std::uint64_t* M = bits + rows[column];
        std::uint64_t carry = 0;
        for (std::size_t w = 0; w < words; ++w) V[w] = step(V[w], M[w], carry);
    }
}

// The LCS in V: its zero bits. V starts as all ones and each zero stands for one matched pair;
// the bits above m stay ones, their masks being 0.
std::size_t zeroBits(const std::vector<std::uint64_t>& V) {
    std::size_t zeros = 0;
    for (const std::uint64_t v : V) zeros += static_cast<std::size_t>(__builtin_popcountll(~v));
    return zeros;
}

// Which byte values occur in a sequence; the columns of b whose symbol x has no x - t in a have
// mask 0 and would leave V as it is.
using symbolSet = std::array<std::uint8_t, symbols>;

// The zero bits of the words V[0], V[stride], ... in rows [0, rows): the LCS of a[0..rows) with
// the columns so far.
std::size_t zerosBelow(const std::uint64_t* V, std::size_t stride, std::size_t rows) {
    std::size_t zeros = 0, w = 0;
    for (; 64 * (w + 1) <= rows; ++w)
        zeros += static_cast<std::size_t>(__builtin_popcountll(~V[w * stride]));
    if (rows % 64 != 0) {
        const std::uint64_t low = (std::uint64_t{1} << (rows % 64)) - 1;
        zeros += static_cast<std::size_t>(__builtin_popcountll(~V[w * stride] & low));
    }
    return zeros;
}

// The most that LCS(a + t, b) can be after some columns, V holding the LCS of each prefix of a
// with them and at most `rest` columns to come: a common subsequence matches a[0..i) within the
// columns so far and a[i..m) within the rest, so it is at most L(i) + min(m - i, rest), largest
// at i = m - rest (L gains at most 1 per row).
std::size_t lcsReach(const std::uint64_t* V, std::size_t stride, std::size_t m, std::size_t rest) {
    if (rest >= m) return m;
    return zerosBelow(V, stride, m - rest) + rest;
}

// Columns between two looks at lcsReach: a look costs a few popcounts, 32 columns about 30 word
// steps each.
constexpr std::size_t checkEvery = 32;

// LCS(a + t, b[0..n)) for m <= 64 (most melodies), from the masks of a, or its reach once that
// falls below needed: V stays in a register, with no carry to pass and no column gathered (a
// column out of range takes mask 0).
std::size_t singleWordLcs(const bitMasks& masks, const std::uint8_t* b, std::size_t n, int t,
                          std::size_t needed) {
    const std::uint64_t* bits = masks.bits.data();
    std::uint64_t v = ~std::uint64_t{0};
    for (std::size_t from = 0; from < n; from += checkEvery) {
        const std::size_t reach = lcsReach(&v, 1, masks.length, n - from);
        if (reach < needed) return reach;
        const std::size_t to = std::min(n, from + checkEvery);
        for (std::size_t j = from; j < to; ++j) {
            const unsigned c = static_cast<unsigned>(static_cast<int>(b[j]) - t);
            const std::uint64_t inRange =
                std::uint64_t{0} - static_cast<std::uint64_t>(c < symbols);
            const std::uint64_t u = v & bits[c % symbols] & inRange;
            v = (v + u) | (v - u);
        }
    }
    return static_cast<std::size_t>(__builtin_popcountll(~v));
}

// LCS(a + t, b[0..n)) from the masks of a, the symbols of a in occurs, with V (scratch) set to
// all ones first; once the reach falls below needed, that reach instead. The columns that take
// part are gathered a block at a time without a branch (b[j] - t as unsigned is out of range
// below 0 as well), so that advance runs on them back to back; only they count towards the rest.
std::size_t transposedLcs(const bitMasks& masks, const std::uint8_t* b, std::size_t n, int t,
                          const symbolSet& occurs, std::vector<std::uint64_t>& V,
                          std::size_t needed, const Cancel& cancel = {}) {
    const std::size_t m = masks.length;
    if (masks.words == 1) return singleWordLcs(masks, b, n, t, needed);
    V.assign(masks.words, ~std::uint64_t{0});
    constexpr std::size_t block = 1024;
    std::array<std::size_t, block> rows;
    for (std::size_t start = 0; start < n; start += block) {
        stopIfRequested(cancel);
        const std::size_t end = std::min(n, start + block);
        std::size_t count = 0;
        for (std::size_t j = start; j < end; ++j) {
            const unsigned c = static_cast<unsigned>(static_cast<int>(b[j]) - t);
            const unsigned safe = c % symbols;
            rows[count] = safe * masks.words;
            count += static_cast<std::size_t>(c < symbols) & occurs[safe];
        }
        for (std::size_t done = 0;;) {
            const std::size_t reach = lcsReach(V.data(), 1, m, count - done + (n - end));
            if (reach < needed) return reach;
            if (done == count) break;
            const std::size_t size = std::min(checkEvery, count - done);
            advance(V.data(), masks.words, masks.bits.data(), rows.data() + done, size);
            done += size;
        }
    }
    return zeroBits(V);
}

// One word of one column for four transpositions at once, one per 64-bit lane (GCC's vector
// type, compiled to AVX2 below): the same recurrence as step, but with the carry out taken from
// the top bits, as vectors have no carry flag. With u = v & mask inside v, the sum v + u + carry
// carries out of bit 63 when both top bits are set, or when v's is and the sum's is not. (v by
// reference: a 256-bit value returned from a function outside AVX2 code changes the ABI.)
using Lanes = std::uint64_t __attribute__((vector_size(32)));

inline __attribute__((target("avx2"), always_inline)) void laneStep(Lanes& v, const Lanes& mask,
                                                                    Lanes& carry) {
    const Lanes u = v & mask;
    const Lanes sum = v + u + carry;
    carry = (u | (v & ~sum)) >> 63;
    v = sum | (v - u);
}

// Columns from..to of b through the lanes V (words of lcsLanes lanes each), the column of symbol
// x at table + index[x] * words * lcsLanes. Masks of up to four words (patterns of up to 256
// symbols, the melodies) keep V in registers over the columns; W is their number, 0 for any.
template <std::size_t W>
__attribute__((target("avx2"))) void laneColumns(std::uint64_t* V, std::size_t words,
                                                 const std::uint64_t* table,
                                                 const std::uint16_t* index,
                                                 const std::uint8_t* b, std::size_t from,
                                                 std::size_t to) {
    constexpr std::size_t lanes = lcsLanes;
    const std::size_t stride = words * lanes;
    if constexpr (W > 0) {
        Lanes v[W];
        for (std::size_t w = 0; w < W; ++w) std::memcpy(&v[w], V + w * lanes, sizeof v[w]);
        for (std::size_t j = from; j < to; ++j) {
            const std::uint64_t* column = table + index[b[j]] * stride;
            Lanes carry{};
            for (std::size_t w = 0; w < W; ++w) {
                Lanes mask;
                std::memcpy(&mask, column + w * lanes, sizeof mask);
                laneStep(v[w], mask, carry);
            }
        }
        for (std::size_t w = 0; w < W; ++w) std::memcpy(V + w * lanes, &v[w], sizeof v[w]);
    } else {
        for (std::size_t j = from; j < to; ++j) {
            const std::uint64_t* column = table + index[b[j]] * stride;
            Lanes carry{};
            for (std::size_t w = 0; w < words; ++w) {
                Lanes v, mask;
                std::memcpy(&v, V + w * lanes, sizeof v);
                std::memcpy(&mask, column + w * lanes, sizeof mask);
                laneStep(v, mask, carry);
                std::memcpy(V + w * lanes, &v, sizeof v);
            }
        }
    }
}

// The distinct symbols of an item, for the lanes' masks: index[x] is 1 + the place of x in
// present when x occurs, else 0.
struct ItemSymbols {
    std::array<std::uint16_t, symbols> index{};
    std::array<std::uint8_t, symbols> present;
    std::size_t count = 0;
};

ItemSymbols itemSymbols(const std::uint8_t* b, std::size_t n) {
    ItemSymbols found;
    for (std::size_t j = 0; j < n; ++j)
        if (found.index[b[j]] == 0) {
            found.present[found.count] = b[j];
            found.index[b[j]] = static_cast<std::uint16_t>(++found.count);
        }
    return found;
}

// bitParallelLcsLanes on AVX2 for masks of one word or more, the symbols of b in item. For each
// of them the lanes' masks lie side by side (a symbol outside 0..255 under a lane's t, and lanes
// past count, take mask 0); every column of b goes through all lanes. A lane whose reach falls
// below its needed stops counting; the columns stop once every lane has.
__attribute__((target("avx2,popcnt"))) void lcsLanesAvx2(const bitMasks& masks,
                                                          const std::uint8_t* b, std::size_t n,
                                                          const ItemSymbols& item, const int* t,
                                                          std::size_t count,
                                                          const std::size_t* needed,
                                                          std::size_t* lcs, const Cancel& cancel) {
    constexpr std::size_t lanes = lcsLanes;
    const std::size_t words = masks.words, m = masks.length;
    const std::size_t stride = words * lanes;
    const std::unique_ptr<std::uint64_t[]> table(new std::uint64_t[(item.count + 1) * stride]);
    static constexpr std::uint64_t none[1] = {0};
    for (std::size_t s = 0; s < item.count; ++s) {
        const int x = item.present[s];
        std::uint64_t* row = &table[(s + 1) * stride];
        for (std::size_t l = 0; l < lanes; ++l) {
            const long long c = l < count ? static_cast<long long>(x) - t[l] : -1;
            const bool inRange = c >= 0 && c < symbols;
            const std::uint64_t* from =
                inRange ? &masks.bits[static_cast<std::size_t>(c) * words] : none;
            const std::size_t step = inRange ? 1 : 0;
            for (std::size_t w = 0; w < words; ++w) row[w * lanes + l] = from[w * step];
        }
    }
    const std::unique_ptr<std::uint64_t[]> V(new std::uint64_t[stride]);
    std::fill(V.get(), V.get() + stride, ~std::uint64_t{0});
    std::array<bool, lanes> open{};
    std::size_t left = count;
    for (std::size_t l = 0; l < count; ++l) open[l] = true;
    for (std::size_t j = 0;;) {
        for (std::size_t l = 0; l < count; ++l) {
            if (!open[l]) continue;
            const std::size_t reach = lcsReach(V.get() + l, lanes, m, n - j);
            if (reach < needed[l]) {
                lcs[l] = reach;
                open[l] = false;
                --left;
            }
        }
        if (left == 0 || j == n) break;
        if (j % 1024 == 0) stopIfRequested(cancel);
        const std::size_t to = std::min(n, j + checkEvery);
        const auto columns = words == 1   ? laneColumns<1>
                             : words == 2 ? laneColumns<2>
                             : words == 3 ? laneColumns<3>
                             : words == 4 ? laneColumns<4>
                                          : laneColumns<0>;
        columns(V.get(), words, table.get(), item.index.data(), b, j, to);
        j = to;
    }
    for (std::size_t l = 0; l < count; ++l)
        if (open[l]) lcs[l] = zerosBelow(V.get() + l, lanes, m);
}

bool hasLcsLanes() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool supported =
        __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
    return supported;
#else
    return false;
#endif
}

}  // namespace

bool beforeByBound(const boundsRange& bounds, int s, int t) {
    const std::size_t boundS = boundOf(bounds, s), boundT = boundOf(bounds, t);
    return boundS != boundT ? boundS > boundT : preferredTransposition(s, t);
}

std::vector<int> transpositionsWithMatches(const boundsRange& bounds) {
    std::vector<int> found;
    for (std::size_t i = 0; i < bounds.size; ++i)
        if (bounds.bound[i] != 0) found.push_back(bounds.first + static_cast<int>(i));
    return found;
}

std::vector<int> transpositionsByBound(const boundsRange& bounds) {
    std::vector<int> order = transpositionsWithMatches(bounds);
    std::sort(order.begin(), order.end(),
              [&](int s, int t) { return beforeByBound(bounds, s, t); });
    return order;
}

std::size_t transpositionsReaching(const boundsRange& bounds, std::size_t needed,
                                   std::array<int, transpositionSlots>& out) {
    needed = std::max<std::size_t>(needed, 1);
    std::size_t size = 0;
    for (std::size_t i = 0; i < bounds.size; ++i) {
        out[size] = bounds.first + static_cast<int>(i);
        size += bounds.bound[i] >= needed ? 1 : 0;
    }
    return size;
}

bitMasks makeBitMasks(const std::uint8_t* a, std::size_t m) {
    bitMasks masks{(m + 63) / 64, {}, m};
    masks.bits.assign(symbols * masks.words, 0);
    for (std::size_t p = 0; p < m; ++p)
        masks.bits[a[p] * masks.words + p / 64] |= std::uint64_t{1} << (p % 64);
    return masks;
}

std::size_t bitParallelLcs(const bitMasks& masks, const std::uint8_t* b, std::size_t n, int t) {
    return bitParallelLcsAtLeast(masks, b, n, t, 0);
}

std::size_t bitParallelLcsAtLeast(const bitMasks& masks, const std::uint8_t* b, std::size_t n,
                                  int t, std::size_t needed, const Cancel& cancel) {
    // No byte matches beyond 255 either way; b[j] - t would overflow for the far ones.
    if (t <= -symbols || t >= symbols) return 0;
    symbolSet every;
    every.fill(1);
    std::vector<std::uint64_t> V;
    return transposedLcs(masks, b, n, t, every, V, needed, cancel);
}

void bitParallelLcsLanes(const bitMasks& masks, const std::uint8_t* b, std::size_t n,
                         const int* t, std::size_t count, const std::size_t* needed,
                         std::size_t* lcs, const Cancel& cancel) {
    bool far = false;
    for (std::size_t l = 0; l < count; ++l) far |= t[l] <= -symbols || t[l] >= symbols;
    if (masks.words == 0 || count < 2 || far || !hasLcsLanes()) {
        for (std::size_t l = 0; l < count; ++l)
            lcs[l] = bitParallelLcsAtLeast(masks, b, n, t[l], needed[l], cancel);
        return;
    }
    lcsLanesAvx2(masks, b, n, itemSymbols(b, n), t, count, needed, lcs, cancel);
}

symbolCounts countSymbols(const std::uint8_t* s, std::size_t n) {
    symbolCounts counts{};
    for (std::size_t i = 0; i < n; ++i) ++counts[s[i]];
    return counts;
}

symbolHistogram histogramOf(const std::uint8_t* s, std::size_t n) {
    symbolHistogram histogram;
    // The least and greatest apart from the counts: a loop of its own runs many bytes per step.
    std::uint8_t lowest = UINT8_MAX, highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        lowest = std::min(lowest, s[i]);
        highest = std::max(highest, s[i]);
    }
    histogram.counts.fill(0);
    for (std::size_t i = 0; i < n; ++i) ++histogram.counts[s[i]];
    if (n > 0) histogram.lowest = lowest, histogram.highest = highest;
    return histogram;
}

symbolList listSymbols(const symbolCounts& counts) {
    symbolList list;
    for (int c = 0; c < symbols; ++c)
        if (counts[c] != 0) {
            list.symbol[list.size] = static_cast<std::uint8_t>(c);
            list.count[list.size++] = static_cast<std::uint32_t>(counts[c]);
        }
    return list;
}

boundsRange histogramBoundsOf(const symbolList& a, const symbolCounts& countB, int lowestB,
                              int highestB) {
    boundsRange range;
    if (a.size == 0 || highestB < lowestB) return range;
    // Under t = x - c the symbol c of a meets x of b: bound[x - c - first], which for one c runs
    // over b's range contiguously (zero counts included), so the sums go without any gather.
    const int highestA = a.symbol[a.size - 1], lowestA = a.symbol[0];
    const std::size_t spanB = static_cast<std::size_t>(highestB - lowestB) + 1;
    range.first = lowestB - highestA;
    range.size = spanB + static_cast<std::size_t>(highestA - lowestA);
    std::fill(range.bound.begin(), range.bound.begin() + static_cast<std::ptrdiff_t>(range.size),
              0u);
    std::array<std::uint32_t, symbols> countsB;
    for (std::size_t x = 0; x < spanB; ++x)
        countsB[x] = static_cast<std::uint32_t>(
            std::min<std::size_t>(countB[static_cast<std::size_t>(lowestB) + x], UINT32_MAX));
    for (std::size_t s = 0; s < a.size; ++s) {
        std::uint32_t* row = range.bound.data() + (highestA - a.symbol[s]);
        const std::uint32_t count = a.count[s];
        for (std::size_t x = 0; x < spanB; ++x) row[x] += std::min(count, countsB[x]);
    }
    return range;
}

transpositionBounds histogramBounds(const symbolCounts& countA, const symbolCounts& countB) {
    // Over the pairs of symbols present rather than over every c for every t: melodies use a
    // few dozen symbols, and the ranking calls this per item.
    int lowestB = symbols, highestB = -1;
    for (int c = 0; c < symbols; ++c)
        if (countB[c] != 0) {
            lowestB = std::min(lowestB, c);
            highestB = c;
        }
    const boundsRange range = histogramBoundsOf(listSymbols(countA), countB, lowestB, highestB);
    transpositionBounds bounds{};
    for (std::size_t i = 0; i < range.size; ++i)
        bounds[static_cast<std::size_t>(transpositionSlot(range.first + static_cast<int>(i)))] =
            range.bound[i];
    return bounds;
}

bestTransposition bitParallelBest(const std::uint8_t* a, std::size_t m, const std::uint8_t* b,
                                  std::size_t n, std::size_t minLcs,
                                  const tindel::detail::Cancel& cancel) {
    if (m == 0 || n == 0) return {0, 0};
    return bitParallelBest(listSymbols(countSymbols(a, m)), makeBitMasks(a, m), m, b, n, minLcs,
                           cancel);
}

bestTransposition bitParallelBest(const symbolList& symbolsA, const bitMasks& masks,
                                  std::size_t m, const std::uint8_t* b, std::size_t n,
                                  std::size_t minLcs, const tindel::detail::Cancel& cancel) {
    bestTransposition best{0, 0};
    if (m == 0 || n == 0) return best;
    // A ranking asks with a minLcs that most items cannot reach: no LCS exceeds the shorter
    // length, nor any histogram bound, so such items go before the order is built.
    if (minLcs > std::min(m, n)) return best;
    const symbolHistogram histogramB = histogramOf(b, n);
    const boundsRange range =
        histogramBoundsOf(symbolsA, histogramB.counts, histogramB.lowest, histogramB.highest);

    // The transpositions whose bound reaches minLcs in transpositionsByBound's order, taken from
    // a heap as they are needed: most pairs stop after a few, and sorting them all cost more
    // than the LCSs of a pair without a bar. Nothing allocated for them.
    std::array<int, transpositionSlots> order;
    const std::size_t size = transpositionsReaching(range, minLcs, order);
    const auto later = [&](int s, int t) { return beforeByBound(range, t, s); };
    const auto heapBegin = order.begin();
    std::make_heap(heapBegin, heapBegin + static_cast<std::ptrdiff_t>(size), later);
    auto heapEnd = heapBegin + static_cast<std::ptrdiff_t>(size);
    symbolSet inA{};
    if (masks.words > 1)
        for (std::size_t s = 0; s < symbolsA.size; ++s) inA[symbolsA.symbol[s]] = 1;
    std::vector<std::uint64_t> V;
    // A lone transposition, or masks of one word, one at a time (the columns that cannot match
    // skipped; for one word the first transposition mostly settles the pair, and laying out the
    // lanes' masks would cost more); else up to lcsLanes of them at a time, each with what it
    // needs at the start. Running a transposition that the best found meanwhile would have
    // skipped changes nothing: it cannot beat that best.
    const bool lanes = masks.words >= 2;
    std::optional<ItemSymbols> item;
    while (heapEnd != heapBegin) {
        std::array<int, lcsLanes> batch;
        std::array<std::size_t, lcsLanes> needed, lcs;
        std::size_t count = 0;
        while (heapEnd != heapBegin && count < (lanes ? lcsLanes : 1)) {
            std::pop_heap(heapBegin, heapEnd, later);
            const int t = *--heapEnd;
            const std::size_t limit = boundOf(range, t);
            // The bounds only fall from here on, so nothing later can reach minLcs or beat best.
            if (limit < minLcs || limit < best.lcs) {
                heapEnd = heapBegin;
                break;
            }
            if (limit == best.lcs && !preferredTransposition(t, best.transposition)) continue;
            // Below this, t can neither reach minLcs nor take best's place.
            needed[count] = std::max(
                minLcs, best.lcs + (preferredTransposition(t, best.transposition) ? 0 : 1));
            batch[count++] = t;
        }
        if (count == 0) break;
        tindel::detail::stopIfRequested(cancel);
        if (count == 1) {
            lcs[0] = transposedLcs(masks, b, n, batch[0], inA, V, needed[0], cancel);
        } else if (hasLcsLanes()) {
            // The item's symbols found once for all of its batches.
            if (!item) item = itemSymbols(b, n);
            lcsLanesAvx2(masks, b, n, *item, batch.data(), count, needed.data(), lcs.data(),
                         cancel);
        } else {
            bitParallelLcsLanes(masks, b, n, batch.data(), count, needed.data(), lcs.data(),
                                cancel);
        }
        // Below needed a value is only a bound, and best keeps true LCSs only.
        for (std::size_t l = 0; l < count; ++l) {
            const int t = batch[l];
            if (lcs[l] < needed[l]) continue;
            if (lcs[l] > best.lcs ||
                (lcs[l] == best.lcs && preferredTransposition(t, best.transposition)))
                best = {lcs[l], t};
        }
    }
    return best;
}

}  // namespace tindel::detail
