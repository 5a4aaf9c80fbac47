// The bit-parallel free-start kernel against the plain table: every end's distance on random
// and shaped inputs (patterns across the word boundaries, far transpositions, empty sides), the
// least end with its earliest position (passageEnds, and passageEnd given the least), the marks
// within k, and the early stop, which may only skip ends that cannot come within the cutoff.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <vector>

#include "distance/passageBits.h"
#include "reference/searchReference.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using namespace tindel::detail;

// The reference's distances at ends 1..n.
std::vector<int> reference(const bytes& a, const bytes& b, int t) {
    std::vector<unsigned char> A(a.size() + 2, 0), B(b.size() + 2, 0);
    std::copy(a.begin(), a.end(), A.begin() + 1);
    std::copy(b.begin(), b.end(), B.begin() + 1);
    // Beyond -256..256 nothing matches, as at 256 itself; the reference adds t to a symbol.
    const std::vector<int> last = referenceFreeStartDistances(
        A, B, static_cast<int>(a.size()), static_cast<int>(b.size()), std::clamp(t, -256, 256));
    return std::vector<int>(last.begin() + 1, last.end());
}

std::vector<int> kernel(const bytes& a, const bytes& b, int t) {
    const bitMasks masks = makeBitMasks(a.data(), a.size());
    std::vector<int> distance(b.size(), -7);
    passageDistances(masks, a.size(), b.data(), b.size(), t, distance.data());
    return distance;
}

bytes randomBytes(std::mt19937& random, std::size_t length, int low, int high) {
    std::uniform_int_distribution<int> symbol(low, high);
    bytes s(length);
    for (std::uint8_t& x : s) x = static_cast<std::uint8_t>(symbol(random));
    return s;
}

// Checks every end, then passageEnds with and without the early stop at several cutoffs.
void checkPair(const bytes& a, const bytes& b, int t) {
    SCOPED_TRACE("m = " + std::to_string(a.size()) + ", n = " + std::to_string(b.size()) +
                 ", t = " + std::to_string(t));
    const std::vector<int> expected = reference(a, b, t);
    ASSERT_EQ(kernel(a, b, t), expected);
    const bitMasks masks = makeBitMasks(a.data(), a.size());
    const symbolCounts countA = countSymbols(a.data(), a.size());
    const symbolCounts countB = countSymbols(b.data(), b.size());
    const transpositionBounds bounds = histogramBounds(countA, countB);
    const std::size_t bound = t > -256 && t < 256 ? bounds[transpositionSlot(t)] : 0;
    const PassageCounts counts{&countA, &countB, bound};
    int least = static_cast<int>(a.size());
    std::size_t end = 0;
    for (std::size_t j = 0; j < expected.size(); ++j)
        if (end == 0 || expected[j] < least) least = expected[j], end = j + 1;
    // The earliest end at the least, found by a walk that stops there; none below the least.
    EXPECT_EQ(passageEnd(masks, a.size(), b.data(), b.size(), t, least), end);
    EXPECT_EQ(passageEnd(masks, a.size(), b.data(), b.size(), t, least - 1), 0u);
    for (const int cutoff : {INT_MIN, -1, 0, 1, least - 1, least, least + 1, 5, INT_MAX}) {
        for (const PassageCounts* given : {static_cast<const PassageCounts*>(nullptr), &counts}) {
            bytes marks(b.size(), 0);
            const PassageEnd found =
                passageEnds(masks, a.size(), b.data(), b.size(), t, cutoff, marks.data(), given);
            bytes expectedMarks(b.size(), 0);
            for (std::size_t j = 0; j < expected.size(); ++j)
                expectedMarks[j] = expected[j] <= cutoff;
            if (given == nullptr || least <= cutoff) {
                EXPECT_EQ(found.distance, least) << "cutoff " << cutoff;
                EXPECT_EQ(found.end, end) << "cutoff " << cutoff;
                EXPECT_EQ(marks, expectedMarks) << "cutoff " << cutoff;
            } else {
                EXPECT_GT(found.distance, cutoff);
                EXPECT_EQ(marks, expectedMarks) << "cutoff " << cutoff;
            }
        }
    }
}

TEST(PassageBits, RandomPairsAcrossWordBoundaries) {
    std::mt19937 random(23);
    for (const std::size_t m : {1, 2, 5, 63, 64, 65, 127, 128, 129, 200})
        for (const std::size_t n : {0, 1, 3, 70, 300})
            for (const int range : {1, 3, 12}) {
                const bytes a = randomBytes(random, m, 60, 60 + range);
                const bytes b = randomBytes(random, n, 58, 62 + range);
                for (const int t : {-2, 0, 1, 3}) checkPair(a, b, t);
            }
}

TEST(PassageBits, ShapedPairs) {
    std::mt19937 random(5);
    const bytes runs = bytes(130, 7);
    struct Case {
        bytes a, b;
        int t;
    };
    std::vector<Case> cases = {
        {{}, {1, 2, 3}, 0},                 // empty pattern: 0 everywhere
        {{1, 2, 3}, {}, 0},                 // empty text
        {{0}, {255}, 255},                  // the farthest match
        {{255}, {0}, -255},                 // and the other way
        {{0, 255}, {0, 255}, 256},          // beyond: nothing matches
        {{0, 255}, {0, 255}, INT_MIN},      // no overflow
        {{5, 5}, {5, 5}, INT_MAX},
        {runs, runs, 0},                    // long carries through whole words
        {runs, bytes(64, 7), 0},
        {bytes(65, 7), runs, 0},
        {{1, 2, 1, 2, 1}, {2, 1, 2, 1, 2, 1, 2}, 0},  // ties between ends
    };
    // The pattern found in the text, transposed, with edits: distances fall to small values
    // in the middle of the text.
    for (const std::size_t m : {63, 64, 65, 127, 128, 129}) {
        const bytes a = randomBytes(random, m, 40, 70);
        bytes b = randomBytes(random, 40, 40, 70);
        for (std::size_t p = 0; p < m; ++p)
            if (p % 17 != 3) b.push_back(static_cast<std::uint8_t>(a[p] + 4));
        const bytes tail = randomBytes(random, 40, 40, 70);
        b.insert(b.end(), tail.begin(), tail.end());
        cases.push_back({a, b, 4});
        cases.push_back({a, b, 3});
    }
    for (const Case& c : cases) checkPair(c.a, c.b, c.t);
}

// Several transpositions at once (any mix, far ones included, every lane or fewer used, in
// every number of registers): each lane's distances, least end and the marks within k as the
// reference gives them.
TEST(PassageBits, LanesAsTheReference) {
    std::mt19937 random(77);
    const std::vector<std::vector<int>> batches = {
        {0}, {1, -1}, {-3, 0, 2}, {2, 1, 0, -1}, {300, 0, -255, 255}, {5, 5, 5, 5}};
    // Each lane width full (16, 32, 64), with a spare row only (15, 31, 63) and with pad rows
    // below the pattern too (1, 2, 17, 20).
    for (const std::size_t m : {1, 2, 15, 16, 17, 20, 31, 32, 63, 64, 65, 127, 128, 129, 255})
        for (const std::size_t n : {0, 1, 64, 301}) {
            const bytes a = randomBytes(random, m, 60, 66);
            const bytes b = randomBytes(random, n, 57, 69);
            const bitMasks masks = makeBitMasks(a.data(), m);
            // As many lanes as the kernel takes for m, the last a far transposition.
            std::vector<std::vector<int>> lanesets = batches;
            std::vector<int> many;
            for (std::size_t l = 0; l < passageBatch(m); ++l) many.push_back(static_cast<int>(l) - 8);
            many.back() = -300;
            lanesets.push_back(many);
            // Every number of registers walked together, full and one lane short; as a mix and
            // as a run of consecutive transpositions (set up apart), some of which run past the
            // symbols at either end.
            const std::size_t lanes = passageRegister(m);
            for (std::size_t used = lanes; used < passageBatch(m); used += lanes)
                for (const std::size_t count : {used, used + 1}) {
                    lanesets.emplace_back(many.end() - static_cast<long>(count), many.end());
                    for (const int first : {-8, -262, 250}) {
                        std::vector<int> run(count);
                        for (std::size_t l = 0; l < count; ++l)
                            run[l] = first + static_cast<int>(l);
                        lanesets.push_back(run);
                    }
                }
            for (const std::vector<int>& t : lanesets) {
                if (t.size() > passageBatch(m) && passageBatch(m) > 1) continue;
                SCOPED_TRACE("m = " + std::to_string(m) + ", n = " + std::to_string(n) +
                             ", lanes " + std::to_string(t.size()));
                std::vector<int> all(t.size() * n, -7);
                passageDistancesBatch(masks, m, b.data(), n, t.data(), t.size(), all.data());
                for (const int k : {-1, 0, 3, static_cast<int>(m) / 2}) {
                    int least[passageLanes];
                    bytes marks(n, 0), expectedMarks(n, 0);
                    passageLeastBatch(masks, m, b.data(), n, t.data(), t.size(), k, marks.data(),
                                      least);
                    for (std::size_t l = 0; l < t.size(); ++l) {
                        const std::vector<int> expected = reference(a, b, t[l]);
                        ASSERT_EQ(std::vector<int>(all.begin() + static_cast<long>(l * n),
                                                   all.begin() + static_cast<long>(l * n + n)),
                                  expected);
                        PassageEnd nearest{static_cast<int>(m), 0};
                        for (std::size_t j = 0; j < n; ++j) {
                            if (nearest.end == 0 || expected[j] < nearest.distance)
                                nearest = {expected[j], j + 1};
                            if (expected[j] <= k) expectedMarks[j] = 1;
                        }
                        EXPECT_EQ(least[l], nearest.distance) << "lane " << l;
                        // The lane's earliest end of its least, found by a walk of its own.
                        EXPECT_EQ(passageEnd(masks, m, b.data(), n, t[l], least[l]), nearest.end)
                            << "lane " << l;
                    }
                    EXPECT_EQ(marks, expectedMarks) << "k " << k;
                }
            }
        }
}

}  // namespace
