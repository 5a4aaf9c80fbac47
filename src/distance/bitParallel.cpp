#include "distance/bitParallel.h"

#include <algorithm>
#include <array>
#include <cstdlib>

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

// LCS(a + t, b[0..n)) for m <= 64 (most melodies), from the masks bits of a: V stays in a
// register, with no carry to pass and no column gathered (a column out of range takes mask 0).
std::size_t singleWordLcs(const std::uint64_t* bits, const std::uint8_t* b, std::size_t n, int t) {
    std::uint64_t v = ~std::uint64_t{0};
    for (std::size_t j = 0; j < n; ++j) {
        const unsigned c = static_cast<unsigned>(static_cast<int>(b[j]) - t);
        const std::uint64_t inRange = std::uint64_t{0} - static_cast<std::uint64_t>(c < symbols);
        const std::uint64_t u = v & bits[c % symbols] & inRange;
        v = (v + u) | (v - u);
    }
    return static_cast<std::size_t>(__builtin_popcountll(~v));
}

// LCS(a + t, b[0..n)) from the masks of a, the symbols of a in occurs, with V (scratch) set to
// all ones first. The columns that take part are gathered a block at a time without a branch
// (b[j] - t as unsigned is out of range below 0 as well), so that advance runs on them back to
// back.
std::size_t transposedLcs(const bitMasks& masks, const std::uint8_t* b, std::size_t n, int t,
                          const symbolSet& occurs, std::vector<std::uint64_t>& V,
                          const Cancel& cancel = {}) {
    if (masks.words == 1) return singleWordLcs(masks.bits.data(), b, n, t);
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
        advance(V.data(), masks.words, masks.bits.data(), rows.data(), count);
    }
    return zeroBits(V);
}

}  // namespace

std::vector<int> transpositionsWithMatches(const transpositionBounds& bounds) {
    std::vector<int> found;
    for (int t = -(symbols - 1); t <= symbols - 1; ++t)
        if (bounds[transpositionSlot(t)] != 0) found.push_back(t);
    return found;
}

std::vector<int> transpositionsByBound(const transpositionBounds& bounds) {
    std::vector<int> order = transpositionsWithMatches(bounds);
    std::sort(order.begin(), order.end(), [&](int s, int t) {
        const std::size_t boundS = bounds[transpositionSlot(s)];
        const std::size_t boundT = bounds[transpositionSlot(t)];
        return boundS != boundT ? boundS > boundT : preferredTransposition(s, t);
    });
    return order;
}

bitMasks makeBitMasks(const std::uint8_t* a, std::size_t m) {
    bitMasks masks{(m + 63) / 64, {}};
    masks.bits.assign(symbols * masks.words, 0);
    for (std::size_t p = 0; p < m; ++p)
        masks.bits[a[p] * masks.words + p / 64] |= std::uint64_t{1} << (p % 64);
    return masks;
}

std::size_t bitParallelLcs(const bitMasks& masks, const std::uint8_t* b, std::size_t n, int t) {
    // No byte matches beyond 255 either way; b[j] - t would overflow for the far ones.
    if (t <= -symbols || t >= symbols) return 0;
    symbolSet every;
    every.fill(1);
    std::vector<std::uint64_t> V;
    return transposedLcs(masks, b, n, t, every, V);
}

symbolCounts countSymbols(const std::uint8_t* s, std::size_t n) {
    symbolCounts counts{};
    for (std::size_t i = 0; i < n; ++i) ++counts[s[i]];
    return counts;
}

transpositionBounds histogramBounds(const symbolCounts& countA, const symbolCounts& countB) {
    // Summed over the pairs of symbols present (ca in a, cb in b, t = cb - ca) rather than over
    // every c for every t: melodies use a few dozen symbols, and the ranking calls this per item.
    // The symbols present and their counts go into fixed arrays first, so that the pairs run
    // over two short dense lists, with nothing allocated.
    std::array<int, symbols> inA, inB;
    std::array<std::size_t, symbols> countsA, countsB;
    std::size_t sizeA = 0, sizeB = 0;
    for (int c = 0; c < symbols; ++c) {
        if (countA[c] != 0) inA[sizeA] = c, countsA[sizeA++] = countA[c];
        if (countB[c] != 0) inB[sizeB] = c, countsB[sizeB++] = countB[c];
    }
    transpositionBounds bounds{};
    for (std::size_t a = 0; a < sizeA; ++a) {
        // The slots of cb - ca for every cb, from the slot of -ca on.
        std::size_t* row = bounds.data() + transpositionSlot(-inA[a]);
        const std::size_t count = countsA[a];
        for (std::size_t b = 0; b < sizeB; ++b) row[inB[b]] += std::min(count, countsB[b]);
    }
    return bounds;
}

bestTransposition bitParallelBest(const std::uint8_t* a, std::size_t m, const std::uint8_t* b,
                                  std::size_t n, std::size_t minLcs,
                                  const tindel::detail::Cancel& cancel) {
    if (m == 0 || n == 0) return {0, 0};
    return bitParallelBest(countSymbols(a, m), makeBitMasks(a, m), m, b, n, minLcs, cancel);
}

bestTransposition bitParallelBest(const symbolCounts& countA, const bitMasks& masks,
                                  std::size_t m, const std::uint8_t* b, std::size_t n,
                                  std::size_t minLcs, const tindel::detail::Cancel& cancel) {
    bestTransposition best{0, 0};
    if (m == 0 || n == 0) return best;
    // A ranking asks with a minLcs that most items cannot reach: no LCS exceeds the shorter
    // length, nor any histogram bound, so such items go before the order is built.
    if (minLcs > std::min(m, n)) return best;
    const transpositionBounds bound = histogramBounds(countA, countSymbols(b, n));
    if (*std::max_element(bound.begin(), bound.end()) < minLcs) return best;

    const std::vector<int> order = transpositionsByBound(bound);
    symbolSet inA{};
    for (int c = 0; c < symbols; ++c) inA[c] = countA[c] != 0;
    std::vector<std::uint64_t> V;
    for (const int t : order) {
        const std::size_t limit = bound[transpositionSlot(t)];
        // The bounds only fall from here on, so nothing later can reach minLcs or beat best.
        if (limit < minLcs || limit < best.lcs) break;
        if (limit == best.lcs && !preferredTransposition(t, best.transposition)) continue;
        tindel::detail::stopIfRequested(cancel);
        const std::size_t lcs = transposedLcs(masks, b, n, t, inA, V, cancel);
        if (lcs > best.lcs || (lcs == best.lcs && preferredTransposition(t, best.transposition)))
            best = {lcs, t};
    }
    return best;
}

}  // namespace tindel::detail
