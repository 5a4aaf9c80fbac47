// Hirschberg's divide and conquer over the LCS table: b's half is split at its middle column,
// the row of a at which an optimal path crosses it is found from one forward and one backward
// sweep, and both halves are aligned in turn. Each sweep runs the bit-vector LCS recurrence over
// 64 rows at a time. It keeps the whole column of LCS values that the split needs, which the
// count-only kernel of the distance floor does not give, so the recurrence has its own loop here.
#include "alignment/lcsPairs.h"

#include <algorithm>

namespace tindel::detail {
namespace {

constexpr std::size_t wordBits = 64;

// Scratch shared by every level of the recursion, sized once for the whole of a.
struct sweepSpace {
    std::size_t words;                  // ceil(|a| / 64)
    std::vector<std::uint64_t> masks;   // 256 * words; all zero between sweeps
    std::vector<std::uint64_t> rowBits; // the bit vector V of the recurrence
    std::vector<std::size_t> forward;   // LCS(a[0..i), first half of b) for i = 0..m
    std::vector<std::size_t> backward;  // LCS(a[m - i..m), second half of b) for i = 0..m
};

// column[i] = LCS(x[0..i) + t, y[0..n)) for i = 0..m, where x reads a[0..m) forwards or
// backwards and y reads b[0..n) the same way. Leaves the masks all zero again, unless it stops
// (every 256 symbols of b, once cancel is requested), when space is left to be dropped.
void lcsColumn(const std::uint8_t* a, std::size_t m, const std::uint8_t* b, std::size_t n, int t,
               bool backwards, sweepSpace& space, std::vector<std::size_t>& column,
               const detail::Cancel& cancel) {
    const std::size_t words = (m + wordBits - 1) / wordBits;
    const std::size_t stride = space.words;
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint8_t c = backwards ? a[m - 1 - i] : a[i];
        space.masks[c * stride + i / wordBits] |= std::uint64_t{1} << (i % wordBits);
    }
    std::uint64_t* v = space.rowBits.data();
    std::fill(v, v + words, ~std::uint64_t{0});
    for (std::size_t step = 0; step < n; ++step) {
        if (step % 256 == 0) detail::stopIfRequested(cancel);
        const int c = static_cast<int>(backwards ? b[n - 1 - step] : b[step]) - t;
        if (c < 0 || c > 255) continue;  // nothing in a matches: V stays as it is
        const std::uint64_t* mask = space.masks.data() + static_cast<std::size_t>(c) * stride;
        // V = (V + U) | (V - U) with U = V & mask, the carry running across the words; U's bits
        // are a subset of V's, so V - U is V & ~mask and never borrows.
        std::uint64_t carry = 0;
        for (std::size_t w = 0; w < words; ++w) {
            const std::uint64_t x = v[w], u = x & mask[w];
            const std::uint64_t partial = x + u, sum = partial + carry;
            carry = (partial < x) | (sum < partial);
            v[w] = sum | (x & ~mask[w]);
        }
    }
    // A zero bit at row i means the LCS grows by one from a prefix of length i to i + 1.
    column[0] = 0;
    for (std::size_t i = 0; i < m; ++i)
        column[i + 1] = column[i] + (((v[i / wordBits] >> (i % wordBits)) & 1) == 0);
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint8_t c = backwards ? a[m - 1 - i] : a[i];
        space.masks[c * stride + i / wordBits] = 0;
    }
}

// Appends the pairs of one LCS of a[0..m) + t and b[0..n), offset by (aStart, bStart).
void alignRange(const std::uint8_t* a, std::size_t m, const std::uint8_t* b, std::size_t n, int t,
                std::size_t aStart, std::size_t bStart, sweepSpace& space, alignedPairs& pairs,
                const detail::Cancel& cancel) {
    if (m == 0 || n == 0) return;
    detail::stopIfRequested(cancel);
    if (n == 1 || m == 1) {  // at most one pair: the first one that matches
        for (std::size_t p = 0; p < m; ++p)
            for (std::size_t j = 0; j < n; ++j)
                if (static_cast<int>(a[p]) + t == static_cast<int>(b[j])) {
                    pairs.emplace_back(aStart + p, bStart + j);
                    return;
                }
        return;
    }
    const std::size_t middle = n / 2;
    lcsColumn(a, m, b, middle, t, false, space, space.forward, cancel);
    lcsColumn(a, m, b + middle, n - middle, t, true, space, space.backward, cancel);
    std::size_t split = 0, most = 0;
    for (std::size_t i = 0; i <= m; ++i) {
        const std::size_t through = space.forward[i] + space.backward[m - i];
        if (through > most) {
            most = through;
            split = i;
        }
    }
    if (most == 0) return;
    alignRange(a, split, b, middle, t, aStart, bStart, space, pairs, cancel);
    alignRange(a + split, m - split, b + middle, n - middle, t, aStart + split, bStart + middle,
               space, pairs, cancel);
}

}  // namespace

alignedPairs lcsPairs(const std::uint8_t* a, std::size_t m, const std::uint8_t* b, std::size_t n,
                      int t, const detail::Cancel& cancel) {
    alignedPairs pairs;
    if (m == 0 || n == 0 || t < -255 || t > 255) return pairs;  // beyond +-255 nothing matches
    sweepSpace space;
    space.words = (m + wordBits - 1) / wordBits;
    space.masks.assign(256 * space.words, 0);
    space.rowBits.assign(space.words, 0);
    space.forward.assign(m + 1, 0);
    space.backward.assign(m + 1, 0);
    alignRange(a, m, b, n, t, 0, 0, space, pairs, cancel);
    return pairs;
}

}  // namespace tindel::detail
