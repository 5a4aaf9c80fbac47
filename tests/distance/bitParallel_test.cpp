// The bit-parallel LCS against the table reference: one transposition on a table of shapes (word
// boundaries, carries through whole words, every byte value, the far transpositions), the early
// stop and the lanes against the plain LCS, the best transposition with its tie rule and the
// minLcs cut, and the histogram bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "distance/bitParallel.h"
#include "reference/indelReference.h"

using namespace tindel::detail;

namespace {

using bytes = std::vector<std::uint8_t>;

std::vector<int> symbols(const bytes& s) { return std::vector<int>(s.begin(), s.end()); }

// LCS(a + t, b) from the reference distance d_ID = m + n - 2 LCS.
std::size_t referenceLcs(const bytes& a, const bytes& b, int t) {
    const int distance = referenceIndel(symbols(a), symbols(b), t);
    return (a.size() + b.size() - static_cast<std::size_t>(distance)) / 2;
}

bool anyPairMatches(const bytes& a, const bytes& b, int t) {
    for (const std::uint8_t x : a)
        for (const std::uint8_t y : b)
            if (static_cast<int>(x) + t == y) return true;
    return false;
}

// The best transposition by the definition: the largest reference LCS over every t with a matched
// pair, the least |t| and then the lower t among equals; lcs 0 and t 0 when nothing matches.
bestTransposition referenceBest(const bytes& a, const bytes& b) {
    bestTransposition best{0, 0};
    for (int size = 0; size <= 255; ++size)
        for (const int t : {-size, size}) {
            if (!anyPairMatches(a, b, t)) continue;
            const std::size_t lcs = referenceLcs(a, b, t);
            if (lcs > best.lcs) best = {lcs, t};
        }
    return best;
}

std::size_t bitLcs(const bytes& a, const bytes& b, int t) {
    return bitParallelLcs(makeBitMasks(a.data(), a.size()), b.data(), b.size(), t);
}

bestTransposition bitBest(const bytes& a, const bytes& b, std::size_t minLcs = 0) {
    return bitParallelBest(a.data(), a.size(), b.data(), b.size(), minLcs);
}

bytes repeated(std::size_t length, std::uint8_t symbol) { return bytes(length, symbol); }

bytes randomBytes(std::mt19937& random, std::size_t length, int base, int alphabet) {
    std::uniform_int_distribution<int> symbol(base, base + alphabet - 1);
    bytes s(length);
    for (std::uint8_t& x : s) x = static_cast<std::uint8_t>(symbol(random));
    return s;
}

bytes everyByte() {
    bytes s(256);
    for (int c = 0; c < 256; ++c) s[c] = static_cast<std::uint8_t>(c);
    return s;
}

TEST(BitMasks, OneBitPerPositionInItsSymbolsRow) {
    bytes a = repeated(65, 7);
    a[0] = 3;
    a[2] = 3;
    a[64] = 255;
    const bitMasks masks = makeBitMasks(a.data(), a.size());
    ASSERT_EQ(masks.words, 2u);
    ASSERT_EQ(masks.bits.size(), 256u * 2);
    EXPECT_EQ(masks.bits[3 * 2 + 0], 0b101u);
    EXPECT_EQ(masks.bits[3 * 2 + 1], 0u);
    EXPECT_EQ(masks.bits[7 * 2 + 0], ~std::uint64_t{0b101});
    EXPECT_EQ(masks.bits[7 * 2 + 1], 0u);
    EXPECT_EQ(masks.bits[255 * 2 + 1], 1u);
    EXPECT_EQ(makeBitMasks(nullptr, 0).words, 0u);
}

// Each shape against the reference under several transpositions, the far ones included.
TEST(BitParallelLcs, TableOfShapesAgainstTheReference) {
    std::mt19937 random(64);
    bytes ramp = everyByte();
    bytes shuffled = ramp;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    struct Case {
        std::string name;
        bytes a, b;
    };
    std::vector<Case> cases = {
        {"both empty", {}, {}},
        {"a empty", {}, {1, 2, 3}},
        {"b empty", {1, 2, 3}, {}},
        {"one symbol each", {5}, {5}},
        {"one symbol against several", {5}, {4, 5, 6, 5}},
        {"0 and 255", {0, 255, 0}, {255, 0, 255}},
        {"every byte against itself reversed", ramp, bytes(ramp.rbegin(), ramp.rend())},
        {"every byte shuffled", ramp, shuffled},
        {"disjoint alphabets", randomBytes(random, 70, 0, 4), randomBytes(random, 70, 100, 4)},
    };
    // More columns than one block of gathered columns holds, the matches only after the first.
    bytes late = repeated(1100, 7);
    const bytes tail = randomBytes(random, 300, 0, 2);
    late.insert(late.end(), tail.begin(), tail.end());
    cases.push_back({"matches after 1100 columns", randomBytes(random, 100, 0, 2), late});
    // A word without a match between two runs: the carry out of the first must pass through it
    // (all ones plus the carry) into the third.
    bytes gap = repeated(192, 9);
    std::fill(gap.begin() + 64, gap.begin() + 128, 4);
    for (const std::size_t length : {1, 3, 70, 130, 250})
        cases.push_back({"run, matchless word, run against " + std::to_string(length), gap,
                         repeated(length, 9)});
    // Equal runs make every mask all ones, so the carry runs through whole words into the next.
    for (const std::size_t length : {63, 64, 65, 127, 128, 129, 200}) {
        const std::string size = std::to_string(length);
        cases.push_back({"run of " + size, repeated(length, 9), repeated(length, 9)});
        cases.push_back({"run of " + size + " against a shorter one", repeated(length, 9),
                         repeated(length / 2 + 1, 9)});
        cases.push_back({"run of " + size + " against a longer one", repeated(length, 9),
                         repeated(length + 70, 9)});
        cases.push_back({"random " + size, randomBytes(random, length, 10, 3),
                         randomBytes(random, length, 10, 3)});
        cases.push_back({"random " + size + " against 40", randomBytes(random, length, 0, 2),
                         randomBytes(random, 40, 0, 2)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bitMasks masks = makeBitMasks(c.a.data(), c.a.size());
        for (const int t : {0, 1, -1, 2, 9, 96, 100, -100, 255, -255, 256, -256, INT_MAX,
                            INT_MIN}) {
            SCOPED_TRACE("t=" + std::to_string(t));
            EXPECT_EQ(bitParallelLcs(masks, c.b.data(), c.b.size(), t), referenceLcs(c.a, c.b, t));
        }
    }
    // The extremes of the byte range meet only at t = +-255.
    EXPECT_EQ(bitLcs({0, 0}, {255}, 255), 1u);
    EXPECT_EQ(bitLcs({255}, {0, 1, 0}, -255), 1u);
    EXPECT_EQ(bitLcs({0}, {255}, 254), 0u);
}

// What bitParallelLcsAtLeast and each lane of bitParallelLcsLanes may give for a transposition
// whose plain LCS is `plain`: plain itself when it reaches needed, else a value in plain..needed.
void expectAtLeast(std::size_t got, std::size_t plain, std::size_t needed) {
    if (plain >= needed) {
        EXPECT_EQ(got, plain);
    } else {
        EXPECT_GE(got, plain);
        EXPECT_LT(got, needed);
    }
}

// The early stop and the lanes against the plain LCS: lengths across the word boundaries (one to
// five words), items longer than a block of gathered columns, near copies (whose LCS reaches a
// high needed) and unrelated pairs (which stop early), needed on both sides of the LCS, every
// lane count, far transpositions among the lanes.
TEST(BitParallelLcsAtLeast, ExactWhenReachedElseBelowNeeded) {
    std::mt19937 random(23);
    const auto draw = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (const std::size_t m : {1, 40, 63, 64, 65, 127, 128, 129, 200, 255, 256, 257, 300}) {
        for (const std::size_t n : {std::size_t{0}, std::size_t{1}, m / 2, m, m + 40,
                                    std::size_t{1100}}) {
            for (const bool near : {false, true}) {
                const bytes a = randomBytes(random, m, 60, 12);
                bytes b = randomBytes(random, n, 60, 12);
                if (near) {
                    // a's own symbols with a few changed, shifted by 2.
                    for (std::size_t j = 0; j < n; ++j)
                        b[j] = static_cast<std::uint8_t>(
                            (j < m && draw(0, 9) != 0 ? a[j] : b[j]) + 2);
                }
                SCOPED_TRACE("m=" + std::to_string(m) + " n=" + std::to_string(n) +
                             (near ? " near" : " unrelated"));
                const bitMasks masks = makeBitMasks(a.data(), m);
                std::vector<int> ts = {2, 0, -1, 5, -12, 11, 200, -255, 256, INT_MIN};
                std::vector<std::size_t> plain;
                for (const int t : ts) plain.push_back(bitParallelLcs(masks, b.data(), n, t));
                for (std::size_t i = 0; i < ts.size(); ++i) {
                    SCOPED_TRACE("t=" + std::to_string(ts[i]));
                    for (const std::size_t needed :
                         {std::size_t{0}, std::size_t{1}, plain[i] - (plain[i] > 0), plain[i],
                          plain[i] + 1, m, m + 3, static_cast<std::size_t>(draw(0, 300))})
                        expectAtLeast(bitParallelLcsAtLeast(masks, b.data(), n, ts[i], needed),
                                      plain[i], needed);
                }
                // Lanes: 1 to 4 consecutive transpositions of the list, each with its own needed.
                for (std::size_t first = 0; first < ts.size(); ++first)
                    for (std::size_t count = 1;
                         count <= lcsLanes && first + count <= ts.size(); ++count) {
                        SCOPED_TRACE("lanes from " + std::to_string(first) + ", " +
                                     std::to_string(count));
                        std::array<std::size_t, lcsLanes> needed{}, lcs{};
                        for (std::size_t l = 0; l < count; ++l) {
                            const std::size_t p = plain[first + l];
                            const std::size_t choices[] = {0, p, p + 1, p - (p > 0),
                                                           static_cast<std::size_t>(draw(0, 300))};
                            needed[l] = choices[draw(0, 4)];
                        }
                        bitParallelLcsLanes(masks, b.data(), n, ts.data() + first, count,
                                            needed.data(), lcs.data());
                        for (std::size_t l = 0; l < count; ++l)
                            expectAtLeast(lcs[l], plain[first + l], needed[l]);
                    }
            }
        }
    }
}

TEST(BitParallelBest, KnownCasesAndTheTieRule) {
    struct Case {
        const char* name;
        bytes a, b;
        std::size_t lcs;
        int t;
    };
    const Case cases[] = {
        {"both empty", {}, {}, 0, 0},
        {"a empty", {}, {4, 4}, 0, 0},
        {"b empty", {4, 4}, {}, 0, 0},
        {"equal", {1, 2, 3}, {1, 2, 3}, 3, 0},
        {"a shifted up", {1, 2, 3}, {11, 12, 13}, 3, 10},
        {"a shifted down", {11, 12, 13}, {1, 2, 3}, 3, -10},
        {"the least |t| among equals", {10}, {13, 8}, 1, -2},
        {"the lower t on equal |t|", {10}, {15, 5}, 1, -5},
        {"t = 0 among equals", {10, 20}, {20, 10}, 1, 0},
        {"the larger LCS before the smaller |t|", {1, 2, 3, 1}, {5, 6, 7, 1}, 3, 4},
        {"0 against 255", {0}, {255}, 1, 255},
        {"255 against 0", {255, 255}, {0}, 1, -255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bestTransposition best = bitBest(c.a, c.b);
        EXPECT_EQ(best.lcs, c.lcs);
        EXPECT_EQ(best.transposition, c.t);
        const bestTransposition reference = referenceBest(c.a, c.b);
        EXPECT_EQ(reference.lcs, c.lcs);
        EXPECT_EQ(reference.transposition, c.t);
    }
}

// Random pairs over small alphabets placed anywhere in the byte range (so that many
// transpositions match and ties are common), lengths across the word boundaries: the best
// transposition is the reference's; with minLcs it is exact whenever its lcs reaches minLcs, and
// below minLcs otherwise, and what it reports is always a true LCS of its transposition.
TEST(BitParallelBest, RandomPairsAgainstTheReference) {
    std::mt19937 random(2024);
    const auto draw = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (int pair = 0; pair < 250; ++pair) {
        const int alphabet = draw(1, 6);
        const std::size_t m = static_cast<std::size_t>(draw(0, pair % 5 == 0 ? 140 : 70));
        const std::size_t n = static_cast<std::size_t>(draw(0, 70));
        const bytes a = randomBytes(random, m, draw(0, 256 - alphabet), alphabet);
        const bytes b = randomBytes(random, n, draw(0, 256 - alphabet), alphabet);
        SCOPED_TRACE("pair " + std::to_string(pair) + ": m=" + std::to_string(m) +
                     " n=" + std::to_string(n));

        const bestTransposition expected = referenceBest(a, b);
        const bestTransposition best = bitBest(a, b);
        ASSERT_EQ(best.lcs, expected.lcs);
        ASSERT_EQ(best.transposition, expected.transposition);

        for (const std::size_t minLcs : {std::size_t{1}, expected.lcs, expected.lcs + 1,
                                         static_cast<std::size_t>(draw(0, 40))}) {
            SCOPED_TRACE("minLcs=" + std::to_string(minLcs));
            const bestTransposition cut = bitBest(a, b, minLcs);
            if (expected.lcs >= minLcs) {
                ASSERT_EQ(cut.lcs, expected.lcs);
                ASSERT_EQ(cut.transposition, expected.transposition);
            } else {
                ASSERT_LT(cut.lcs, minLcs);
            }
            if (cut.lcs > 0) {
                ASSERT_EQ(cut.lcs, referenceLcs(a, b, cut.transposition));
            } else {
                ASSERT_EQ(cut.transposition, 0);
            }
        }
    }
}

// Each bound is the sum of per-symbol minima, at least the LCS under its t, and 0 exactly where
// no pair matches, the two outer slots included.
TEST(HistogramBounds, SumOfMinimaAndAnUpperBound) {
    std::mt19937 random(77);
    for (int pair = 0; pair < 40; ++pair) {
        const bytes a = randomBytes(random, 60, pair % 3 == 0 ? 0 : 120, 5 + pair % 4);
        const bytes b = randomBytes(random, 45, pair % 2 == 0 ? 250 : 118, 6);
        const symbolCounts countA = countSymbols(a.data(), a.size());
        const symbolCounts countB = countSymbols(b.data(), b.size());
        const transpositionBounds bounds = histogramBounds(countA, countB);
        // Slot t + 256; beyond -255..255 no pair of bytes matches.
        EXPECT_EQ(bounds[0], 0u);
        EXPECT_EQ(bounds[512], 0u);
        for (int t = -255; t <= 255; ++t) {
            SCOPED_TRACE("pair " + std::to_string(pair) + " t=" + std::to_string(t));
            std::size_t sum = 0;
            for (int c = 0; c < 256; ++c)
                if (c + t >= 0 && c + t < 256) sum += std::min(countA[c], countB[c + t]);
            ASSERT_EQ(bounds[t + 256], sum);
            ASSERT_EQ(sum != 0, anyPairMatches(a, b, t));
            if (sum != 0) {
                ASSERT_GE(sum, referenceLcs(a, b, t));
            }
        }
        // The same bounds over the range that can match, from b's one-pass histogram: every
        // bound outside it is 0.
        const symbolHistogram histogram = histogramOf(b.data(), b.size());
        ASSERT_EQ(histogram.counts, countB);
        const auto [low, high] = std::minmax_element(b.begin(), b.end());
        ASSERT_EQ(histogram.lowest, b.empty() ? 0 : *low);
        ASSERT_EQ(histogram.highest, b.empty() ? -1 : *high);
        const boundsRange range = histogramBoundsOf(listSymbols(countA), histogram.counts,
                                                    histogram.lowest, histogram.highest);
        for (int t = -255; t <= 255; ++t) {
            const bool inside = t >= range.first &&
                                t < range.first + static_cast<int>(range.size);
            ASSERT_EQ(inside ? range.bound[static_cast<std::size_t>(t - range.first)] : 0u,
                      bounds[t + 256])
                << "pair " << pair << " t=" << t;
        }
    }
    const symbolCounts none = countSymbols(nullptr, 0);
    EXPECT_EQ(histogramBoundsOf(listSymbols(none), countSymbols(everyByte().data(), 256), 0, 255)
                  .size,
              0u);
    for (const std::size_t bound : histogramBounds(none, countSymbols(everyByte().data(), 256)))
        EXPECT_EQ(bound, 0u);
}

}  // namespace
