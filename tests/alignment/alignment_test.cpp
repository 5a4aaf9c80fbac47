// Alignments against the plain table references: every pair matches, the pairs increase, their
// count gives the reference distance, and the transposition and the window follow the tie rules.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tindel/tindel.h"
#include "reference/indelReference.h"
#include "reference/searchReference.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using tindel::Alignment;

std::vector<int> asInts(const bytes& s) { return std::vector<int>(s.begin(), s.end()); }

// A 1-based buffer as the search references read it.
std::vector<unsigned char> buffer(const bytes& s) {
    // Two extra zeros, one in front for index 0 and one behind the last symbol: {7, 8} becomes {0,
    // 7, 8, 0}.
    std::vector<unsigned char> result(s.size() + 2, 0);
    std::copy(s.begin(), s.end(), result.begin() + 1);
    return result;
}

// The pairs lie inside both sequences, strictly increase in both and match under the
// transposition.
void expectValidPairs(const bytes& a, const bytes& b, const Alignment& alignment) {
    for (std::size_t k = 0; k < alignment.pairs.size(); ++k) {
        const auto [p, j] = alignment.pairs[k];
        // ASSERT leaves only this helper, before a bad index is used below; the calling test goes
        // on.
        ASSERT_LT(p, a.size());
        ASSERT_LT(j, b.size());
        // Compared as ints, so 255 + 1 is 256 and does not match 0.
        EXPECT_EQ(static_cast<int>(a[p]) + alignment.transposition, static_cast<int>(b[j]))
            << "pair " << k << " (" << p << ", " << j << ") does not match";
        if (k > 0) {
            EXPECT_LT(alignment.pairs[k - 1].first, p) << "pair " << k;
            EXPECT_LT(alignment.pairs[k - 1].second, j) << "pair " << k;
        }
    }
}

// Each pair spares one symbol on both sides: {1, 2, 3, 4} against {1, 9, 2, 4} has three pairs, so
// 4 + 4 - 6 = 2.
int globalDistance(const bytes& a, const bytes& b, const Alignment& alignment) {
    return static_cast<int>(a.size() + b.size() - 2 * alignment.pairs.size());
}

// The transpositions in the order of the tie rule: 0, -1, 1, -2, 2, ..., -255, 255.
std::vector<int> tieOrder() {
    std::vector<int> order{0};
    for (int t = 1; t <= 255; ++t) {
        order.push_back(-t);
        order.push_back(t);
    }
    return order;
}

// The reference best transposition: the first t in the tie order with the least distance.
std::pair<int, int> referenceBest(const bytes& a, const bytes& b) {
    int best = INT_MAX, bestT = 0;
    for (int t : tieOrder()) {
        const int d = referenceIndel(asInts(a), asInts(b), t);
        // Strict, so a later t in the tie order cannot displace an equal one. With nothing to
        // match, 0 stays.
        if (d < best) {
            best = d;
            bestT = t;
        }
    }
    return {best, bestT};
}

// The reference local measure: the first t in the tie order reaching the least free-start
// distance; then the earliest end with it, then the latest start reaching it there.
struct referenceWindow {
    int distance, transposition;
    // end is exclusive, so the window is text[start, end) and start == end is an empty one.
    std::size_t start, end;
};
referenceWindow referenceLocal(const bytes& pattern, const bytes& text) {
    const int m = static_cast<int>(pattern.size()), n = static_cast<int>(text.size());
    const auto P = buffer(pattern), T = buffer(text);
    referenceWindow best{INT_MAX, 0, 0, 0};
    for (int t : tieOrder()) {
        // d[j] is the least distance from the pattern to a passage ending after j symbols, with j
        // = 0 for the empty passage before the text. The strict comparison below keeps the first
        // t, then the earliest end.
        const std::vector<int> d = referenceFreeStartDistances(P, T, m, n, t);
        for (int j = 0; j <= n; ++j)
            if (d[j] < best.distance) best = {d[j], t, 0, static_cast<std::size_t>(j)};
    }
    const std::vector<int> p = asInts(pattern);
    // Counts s down from best.end to 0, so the first hit is the shortest window; testing before
    // the decrement keeps the unsigned s from wrapping inside the body. For end 3 it tries 3, 2,
    // 1, 0.
    for (std::size_t s = best.end + 1; s-- > 0;) {
        const std::vector<int> sub(text.begin() + s, text.begin() + best.end);
        if (referenceIndel(p, sub, best.transposition) == best.distance) {
            best.start = s;
            break;
        }
    }
    return best;
}

bytes randomBytes(std::mt19937& random, std::size_t length, int low, int high) {
    // Both bounds are inclusive. The distribution is over int because the standard does not allow
    // it over a byte type.
    std::uniform_int_distribution<int> symbol(low, high);
    bytes s(length);
    for (auto& c : s) c = static_cast<std::uint8_t>(symbol(random));
    return s;
}

// Random pairs over small alphabets at random places (so that several transpositions match and
// ties are common), over the bytes at both ends of the range, and over all bytes.
std::pair<bytes, bytes> randomPair(std::mt19937& random, int round, std::size_t longest) {
    std::uniform_int_distribution<std::size_t> length(0, longest);
    const std::size_t m = length(random), n = length(random);
    // At most 250, so the widest alphabet placed, low + 4, ends at 254 and fits a byte.
    std::uniform_int_distribution<int> place(0, 250);
    switch (round % 4) {
        case 0: {
            // Both share the place, so t from -1 to 2 can match.
            const int low = place(random);
            return {randomBytes(random, m, low, low + 1), randomBytes(random, n, low, low + 2)};
        }
        case 1: {
            // Independent places, so the matching t lie within 4 of lowB - lowA.
            const int lowA = place(random), lowB = place(random);
            return {randomBytes(random, m, lowA, lowA + 4), randomBytes(random, n, lowB, lowB + 4)};
        }
        case 2: {
            // Matches need t from 249 to 255, or from -255 to -249 after the swap, which takes
            // every other round of this case.
            bytes a = randomBytes(random, m, 0, 3), b = randomBytes(random, n, 252, 255);
            if (round % 8 == 2) std::swap(a, b);
            return {a, b};
        }
        default: return {randomBytes(random, m, 0, 255), randomBytes(random, n, 0, 255)};
    }
}

struct GlobalCase {
    const char* name;
    bytes a, b;
    int transposition;  // for align(a, b, t)
    int distance;       // of align(a, b, t)
};

// Covers empty input, exact and partial matches, and transpositions at and beyond the byte range,
// where the sums must not wrap. In "wrong transposition" only 65 is common, so the distance is 4 +
// 4 - 2 = 6.
TEST(Align, GivenTranspositionCases) {
    const std::vector<GlobalCase> cases = {
        {"both empty", {}, {}, 0, 0},
        {"a empty", {}, {1, 2, 3}, 0, 3},
        {"b empty", {4, 5}, {}, 7, 2},
        {"equal", {60, 62, 64, 65}, {60, 62, 64, 65}, 0, 0},
        {"a fourth up", {60, 62, 64, 65}, {65, 67, 69, 70}, 5, 0},
        {"wrong transposition", {60, 62, 64, 65}, {65, 67, 69, 70}, 0, 6},
        {"one inserted, one dropped", {1, 2, 3, 4}, {1, 9, 2, 4}, 0, 2},
        {"no wrap-around at 255", {255, 0}, {0, 1}, 1, 2},
        {"no wrap-around at 0", {0, 1}, {255, 0}, -1, 2},
        {"from 0 to 255", {0, 0}, {255, 255}, 255, 0},
        {"from 255 to 0", {255}, {0}, -255, 0},
        {"beyond the byte range", {0, 255}, {0, 255}, 256, 4},
        {"far negative", {10}, {10}, INT_MIN, 2},
        {"reversed", {1, 2, 3, 4, 5}, {5, 4, 3, 2, 1}, 0, 8},
    };
    for (const GlobalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Alignment alignment = tindel::align(c.a, c.b, c.transposition);
        EXPECT_EQ(alignment.transposition, c.transposition);
        EXPECT_EQ(alignment.distance, c.distance);
        // The distance must also follow from the pairs, so a right number with a wrong path fails.
        EXPECT_EQ(alignment.distance, globalDistance(c.a, c.b, alignment));
        expectValidPairs(c.a, c.b, alignment);
    }
}

TEST(Align, GivenTranspositionMatchesTheReference) {
    std::mt19937 random(1601);
    for (int round = 0; round < 400; ++round) {
        const auto [a, b] = randomPair(random, round, 40);
        // Centred on the shift that makes the first symbols match, give or take 6, since an
        // arbitrary t would rarely match. It can leave the byte range: 0 against 255 gives up to
        // 261. Empty sequences have no first symbol, hence the guard.
        const int t = std::uniform_int_distribution<int>(-6, 6)(random) +
                      (a.empty() || b.empty() ? 0 : static_cast<int>(b[0]) - a[0]);
        SCOPED_TRACE("round " + std::to_string(round) + ", t " + std::to_string(t));
        const Alignment alignment = tindel::align(a, b, t);
        expectValidPairs(a, b, alignment);
        EXPECT_EQ(alignment.distance, globalDistance(a, b, alignment));
        // Valid pairs in this number show the alignment is optimal, whichever of several equal
        // ones was returned.
        EXPECT_EQ(alignment.distance, referenceIndel(asInts(a), asInts(b), t));
    }
}

// Lengths across several 64-bit words, so that carries and borrows cross word boundaries.
TEST(Align, LongSequencesMatchTheReference) {
    std::mt19937 random(77);
    const std::vector<std::pair<std::size_t, std::size_t>> sizes = {
        {63, 65}, {64, 64}, {65, 200}, {129, 128}, {700, 500}, {1500, 1100}};
    for (const auto& [m, n] : sizes) {
        // Alphabets of 2, 4 and 12 symbols, from dense to sparse matches.
        for (const int span : {1, 3, 11}) {
            SCOPED_TRACE(std::to_string(m) + " x " + std::to_string(n) + ", alphabet " +
                         std::to_string(span + 1));
            const bytes a = randomBytes(random, m, 50, 50 + span);
            // b's symbols start 2 above a's, so t = 2 maps one alphabet exactly onto the other.
            const bytes b = randomBytes(random, n, 52, 52 + span);
            const Alignment alignment = tindel::align(a, b, 2);
            expectValidPairs(a, b, alignment);
            EXPECT_EQ(alignment.distance, referenceIndel(asInts(a), asInts(b), 2));
        }
    }
}

// Here the function chooses t. In the tie at +-1, t = -1 reaches 4 and t = 1 reaches 6, each at
// distance 1 + 2 - 2 = 1, and the lower t wins. Without a match the answer is t = 0 with all
// symbols unpaired.
TEST(Align, BestTranspositionCases) {
    const std::vector<GlobalCase> cases = {
        {"both empty", {}, {}, 0, 0},
        {"one side empty", {7, 8}, {}, 0, 2},
        {"nothing to compare with", {}, {9}, 0, 1},
        {"a fourth up", {60, 62, 64, 65}, {65, 67, 69, 70}, 5, 0},
        {"a fifth down with a wrong note", {67, 69, 71, 72, 74}, {60, 62, 63, 65, 67}, -7, 2},
        {"tie at +-1 goes to -1", {5}, {4, 6}, -1, 1},
        {"tie at 0 and 2 goes to 0", {1, 3}, {1, 5}, 0, 2},
        {"only a far transposition matches", {0}, {255}, 255, 0},
    };
    for (const GlobalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Alignment alignment = tindel::align(c.a, c.b);
        EXPECT_EQ(alignment.transposition, c.transposition);
        EXPECT_EQ(alignment.distance, c.distance);
        expectValidPairs(c.a, c.b, alignment);
    }
}

TEST(Align, BestTranspositionMatchesTheReference) {
    std::mt19937 random(2718);
    for (int round = 0; round < 200; ++round) {
        // Short sequences, since referenceBest runs the reference for 511 transpositions in each
        // round.
        const auto [a, b] = randomPair(random, round, 24);
        SCOPED_TRACE("round " + std::to_string(round));
        const Alignment alignment = tindel::align(a, b);
        const auto [distance, transposition] = referenceBest(a, b);
        EXPECT_EQ(alignment.distance, distance);
        EXPECT_EQ(alignment.transposition, transposition);
        EXPECT_EQ(alignment.distance, globalDistance(a, b, alignment));
        expectValidPairs(a, b, alignment);
    }
}

struct LocalCase {
    const char* name;
    bytes pattern, text;
    int distance, transposition;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

// For {60, 64, 67} in {65, 67, 69, 72} at t = 5, the whole text gives 3 + 4 - 6 = 1 and the last
// two symbols give 3 + 2 - 4 = 1; the later start wins, leaving two pairs. For {1, 2} in {200}, t
// = 198 and t = 199 tie at 1 and the smaller is taken.
TEST(AlignLocal, Cases) {
    const std::vector<LocalCase> cases = {
        {"both empty", {}, {}, 0, 0, {}},
        {"empty pattern", {}, {1, 2}, 0, 0, {}},
        {"empty text", {1, 2, 3}, {}, 3, 0, {}},
        {"the nearest of two far transpositions", {1, 2}, {200}, 1, 198, {{1, 0}}},
        {"inside", {3, 4, 5}, {9, 3, 4, 5, 9}, 0, 0, {{0, 1}, {1, 2}, {2, 3}}},
        {"inside, a fourth up", {60, 62, 64}, {10, 65, 67, 69, 1}, 0, 5, {{0, 1}, {1, 2}, {2, 3}}},
        {"the shorter of two equal windows", {60, 64, 67}, {65, 67, 69, 72}, 1, 5, {{1, 2}, {2, 3}}},
        {"earliest end", {5}, {9, 5, 9, 5}, 0, 0, {{0, 1}}},
        {"tie at +-1 goes to -1", {5}, {6, 4}, 0, -1, {{0, 1}}},
        {"longer than the text", {1, 2, 3, 4}, {2, 3}, 2, 0, {{1, 0}, {2, 1}}},
    };
    for (const LocalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Alignment alignment = tindel::alignLocal(c.pattern, c.text);
        EXPECT_EQ(alignment.distance, c.distance);
        EXPECT_EQ(alignment.transposition, c.transposition);
        EXPECT_EQ(alignment.pairs, c.pairs);
    }
}

TEST(AlignLocal, MatchesTheReference) {
    std::mt19937 random(31415);
    for (int round = 0; round < 300; ++round) {
        const auto [pattern, text] = randomPair(random, round, 20);
        SCOPED_TRACE("round " + std::to_string(round));
        const Alignment alignment = tindel::alignLocal(pattern, text);
        const referenceWindow expected = referenceLocal(pattern, text);
        EXPECT_EQ(alignment.distance, expected.distance);
        EXPECT_EQ(alignment.transposition, expected.transposition);
        expectValidPairs(pattern, text, alignment);
        // A nearest substring begins and ends with a matched pair (an unmatched end symbol would
        // cost one more), so the pairs give the window.
        if (alignment.pairs.empty()) {
            // Nothing matched, so the window is empty and each pattern symbol costs 1.
            EXPECT_EQ(alignment.distance, static_cast<int>(pattern.size()));
        } else {
            const std::size_t start = alignment.pairs.front().second;
            const std::size_t end = alignment.pairs.back().second + 1;
            EXPECT_EQ(start, expected.start);
            EXPECT_EQ(end, expected.end);
            EXPECT_EQ(alignment.distance,
                      static_cast<int>(pattern.size() + (end - start) - 2 * alignment.pairs.size()));
        }
    }
}

// A sequence one symbol too long is refused before a symbol is read (it lies in memory that
// cannot be read), with the function and the sequence named.
TEST(AlignErrors, TooLongSequencesAreRefusedUnread) {
    const std::size_t tooLong = 1073741823;
    // PROT_NONE makes any access fault, so reading even one symbol would end the test program.
    // MAP_NORESERVE asks for no swap space behind the large range.
    void* reserved =
        mmap(nullptr, tooLong, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(reserved, MAP_FAILED);
    const tindel::Sequence huge(static_cast<const std::uint8_t*>(reserved), tooLong);
    const bytes small = {1, 2};
    // Passes only if the call throws std::invalid_argument whose message contains what; another
    // exception type is not caught here and fails the test.
    const auto expectRefused = [](const auto& call, const std::string& what) {
        try {
            call();
            ADD_FAILURE() << what << ": no exception";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(what), std::string::npos) << error.what();
        }
    };
    // The long sequence is tried in each position, so both length checks and both names in the
    // messages are exercised.
    expectRefused([&] { tindel::align(huge, small); }, "tindel::align: sequence a holds");
    expectRefused([&] { tindel::align(small, huge, 3); }, "tindel::align: sequence b holds");
    expectRefused([&] { tindel::alignLocal(huge, small); },
                  "tindel::alignLocal: sequence pattern holds");
    expectRefused([&] { tindel::alignLocal(small, huge); },
                  "tindel::alignLocal: sequence text holds");
    munmap(reserved, tooLong);
}

}  // namespace
