// The shape bound against the plain table: whenever it says that no passage lies within d under
// any transposition, the least distance over every transposition exceeds d; on random pairs and
// on texts holding a transposed, edited copy of the pattern (near the bound's edge), with far
// intervals that share buckets, and on short texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "distance/shapeBound.h"
#include "reference/searchReference.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using namespace tindel::detail;

// The least distance of a + t to a passage of b over every t, the empty passage included.
int referenceLeast(const bytes& a, const bytes& b) {
    std::vector<unsigned char> A(a.size() + 2, 0), B(b.size() + 2, 0);
    std::copy(a.begin(), a.end(), A.begin() + 1);
    std::copy(b.begin(), b.end(), B.begin() + 1);
    const int m = static_cast<int>(a.size()), n = static_cast<int>(b.size());
    int least = m;
    for (const int t : referenceMatchingTranspositions(A, B, m, n)) {
        const std::vector<int> last = referenceFreeStartDistances(A, B, m, n, t);
        least = std::min(least, *std::min_element(last.begin() + 1, last.end()));
    }
    return least;
}

TEST(ShapeBound, NeverTurnsAwayAPassageWithinD) {
    std::mt19937 random(31);
    const auto draw = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    int turnedAway = 0;
    for (int round = 0; round < 400; ++round) {
        const int spread = draw(1, 3) == 1 ? 200 : draw(2, 8);  // far intervals share buckets
        bytes a(static_cast<std::size_t>(draw(0, 30)));
        for (std::uint8_t& x : a) x = static_cast<std::uint8_t>(draw(20, 20 + spread));
        bytes b(static_cast<std::size_t>(draw(0, 40)));
        for (std::uint8_t& x : b) x = static_cast<std::uint8_t>(draw(20, 20 + spread));
        if (round % 2 == 0 && !a.empty()) {
            // A transposed copy with a few edits, somewhere in b.
            const int shift = draw(-3, 3);
            bytes copy;
            for (const std::uint8_t x : a) {
                if (draw(0, 9) == 0) continue;
                copy.push_back(static_cast<std::uint8_t>(x + shift));
                if (draw(0, 9) == 0) copy.push_back(static_cast<std::uint8_t>(draw(20, 30)));
            }
            b.insert(b.begin() + draw(0, static_cast<int>(b.size())), copy.begin(), copy.end());
        }
        const ShapeCounts shapes = countShapes(a.data(), a.size());
        const int least = referenceLeast(a, b);
        for (int d = -1; d <= static_cast<int>(a.size()); ++d) {
            const bool may = passageMayBeWithin(shapes, a.size(), b.data(), b.size(), d);
            if (least <= d) {
                EXPECT_TRUE(may) << "round " << round << ", d " << d;
            }
            turnedAway += !may && d >= 0;
        }
    }
    // The bound has teeth on these inputs, or the test above shows nothing.
    EXPECT_GT(turnedAway, 100);
}

}  // namespace
