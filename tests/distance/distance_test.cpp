// The five global distances: known cases and a differential test against the table references.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "distance/denseGapLimited.h"
#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "distance/sparseGapLimited.h"
#include "matches/matchList.h"
#include "reference/indelReference.h"

using namespace tindel::detail;

namespace {

// Two sequence buffers, the position index and match list of one transposition, and a distance
// table of m + 2 rows of n + 2 cells filled with a low value, so that a cell read before it was
// written lowers a result.
class Inputs {
public:
    Inputs(const std::vector<int>& a, const std::vector<int>& b, int t)
        : m(static_cast<int>(a.size())), n(static_cast<int>(b.size())), A(buffer(a)),
          B(buffer(b)), cells((m + 2) * (n + 2), -1000), rows(m + 2) {
        for (int r = 0; r < m + 2; ++r) rows[r] = cells.data() + r * (n + 2);
        preProcess(A.data(), B.data(), m, n, &list, Sigma, t);
    }
    ~Inputs() {
        releaseMatchList(&list);
        releasePositionIndex(Sigma);
    }
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;

    int dense(int t) { return processDP(A.data(), B.data(), m, n, rows.data(), t); }
    int sparse() const { return processSparse(m, n, &list); }
    int sparseFast() const { return processSparseFast(m, n, &list); }
    int denseAlpha(int alpha) { return processDPAlpha(m, n, &list, rows.data(), alpha); }
    int sparseAlpha(int alpha) const {
        return processSparseAlpha(B.data(), m, n, &list, Sigma, alpha);
    }

private:
    static std::vector<unsigned char> buffer(const std::vector<int>& symbols) {
        std::vector<unsigned char> bytes(symbols.size() + 2, 0);
        for (size_t i = 0; i < symbols.size(); ++i)
            bytes[i + 1] = static_cast<unsigned char>(symbols[i]);
        return bytes;
    }

    int m, n;
    std::vector<unsigned char> A, B;
    std::vector<int> cells;
    std::vector<int*> rows;
    matchList list;
    integerList Sigma[256];
};

std::vector<int> symbols(const std::string& text) { return std::vector<int>(text.begin(), text.end()); }

struct IndelCase {
    const char* a;
    const char* b;
    int t;
    int expected;
};

TEST(IndelDistance, KnownCases) {
    const IndelCase cases[] = {
        {"abcd", "badc", 0, 4},  {"aaa", "aa", 0, 1},   {"abcd", "xbyd", 0, 4},
        {"ab", "ba", 0, 2},      {"abcab", "abcab", 0, 0}, {"", "abc", 0, 3},
        {"ab", "", 0, 2},        {"", "", 0, 0},        {"abc", "xyz", 0, 6},
        {"abc", "bcd", 1, 0},    {"bcd", "abc", -1, 0}, {"abc", "abc", 256, 6},
        {"abc", "abc", -256, 6}, {"aab", "ab", 1, 3},
    };
    for (const IndelCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + " t=" + std::to_string(c.t));
        Inputs in(symbols(c.a), symbols(c.b), c.t);
        EXPECT_EQ(in.dense(c.t), c.expected);
        EXPECT_EQ(in.sparse(), c.expected);
        EXPECT_EQ(in.sparseFast(), c.expected);
    }
}

// Symbols 0 and 255 and transpositions that lift A out of the byte range.
TEST(IndelDistance, ExtremeBytesAndTranspositions) {
    const std::vector<int> a{0, 255, 0}, b{255, 0, 255};
    struct Case {
        int t, expected;
    };
    const Case cases[] = {{0, 2}, {255, 2}, {-255, 4}, {256, 6}, {-256, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE("t=" + std::to_string(c.t));
        Inputs in(a, b, c.t);
        EXPECT_EQ(in.dense(c.t), c.expected);
        EXPECT_EQ(in.sparse(), c.expected);
        EXPECT_EQ(in.sparseFast(), c.expected);
    }
    // The dense table forms A[i] + t without overflow for any t (match lists are built only for
    // transpositions within a byte's reach).
    Inputs in(a, b, 0);
    EXPECT_EQ(in.dense(INT_MAX), 6);
    EXPECT_EQ(in.dense(INT_MIN), 6);
}

struct GapCase {
    const char* a;
    const char* b;
    int alpha;
    int expected;
};

TEST(GapLimitedDistance, KnownCases) {
    const GapCase cases[] = {
        {"abcab", "abcab", 0, 0},     // alpha 0 admits only equal sequences
        {"ab", "ba", 0, INT_MAX},
        {"abc", "axbc", 1, 1},        // one gap of one symbol in B
        {"abc", "axbc", 0, INT_MAX},
        {"bc", "xxccabc", 3, 7},      // only one matched c fits the limit
        {"bc", "xxccabc", 5, 5},      // the limit no longer binds
        {"bc", "xxccabc", INT_MAX, 5},
        {"a", "aab", 0, INT_MAX},     // column 1 leaves the window although column 3 is empty
        {"a", "aab", 1, 2},
        {"abcd", "badc", 4, 4},       // alpha >= max(m, n): the unlimited distance
        {"a", "a", -1, INT_MAX},
        {"a", "a", INT_MIN, INT_MAX},
        {"", "", 0, 0},
        {"", "", -1, INT_MAX},
        {"", "", INT_MIN, INT_MAX},
        {"", "ab", 1, INT_MAX},       // a leading gap of two symbols
        {"", "ab", 2, 2},
        {"abc", "", 3, 3},
        {"abc", "", 2, INT_MAX},
        {"abc", "abc", INT_MIN, INT_MAX},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b + " alpha=" + std::to_string(c.alpha));
        Inputs in(symbols(c.a), symbols(c.b), 0);
        EXPECT_EQ(in.denseAlpha(c.alpha), c.expected);
        EXPECT_EQ(in.sparseAlpha(c.alpha), c.expected);
        EXPECT_EQ(referenceGapLimited(symbols(c.a), symbols(c.b), c.alpha), c.expected);
    }
}

// Random pairs over small alphabets at both ends of the byte range: the three indel distances
// equal the reference for several transpositions, and the two gap-limited ones equal theirs for
// every alpha from -2 to 12 and at both ends of the int range.
TEST(Differential, AllComputationsAgreeWithTheReferences) {
    std::mt19937 random(4242);
    const auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    std::vector<int> alphas{INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX};
    for (int alpha = -2; alpha <= 12; ++alpha) alphas.push_back(alpha);

    for (int pair = 0; pair < 300; ++pair) {
        const int k = draw(1, 8);
        const int bases[] = {0, 128, 256 - k};
        const int baseA = bases[draw(0, 2)];
        const int baseB = draw(0, 1) == 0 ? baseA : bases[draw(0, 2)];
        std::vector<int> a(draw(0, 60)), b(draw(0, 60));
        for (int& s : a) s = baseA + draw(0, k - 1);
        for (int& s : b) s = baseB + draw(0, k - 1);
        SCOPED_TRACE("pair " + std::to_string(pair) + ": m=" + std::to_string(a.size()) +
                     " n=" + std::to_string(b.size()) + " k=" + std::to_string(k));

        for (int t : {0, baseB - baseA, baseB - baseA + 1, baseB - baseA - k + 1, 256}) {
            SCOPED_TRACE("t=" + std::to_string(t));
            Inputs in(a, b, t);
            const int expected = referenceIndel(a, b, t);
            ASSERT_EQ(in.dense(t), expected);
            ASSERT_EQ(in.sparse(), expected);
            ASSERT_EQ(in.sparseFast(), expected);
        }

        Inputs in(a, b, 0);
        for (int alpha : alphas) {
            SCOPED_TRACE("alpha=" + std::to_string(alpha));
            const int expected = referenceGapLimited(a, b, alpha);
            ASSERT_EQ(in.denseAlpha(alpha), expected);
            ASSERT_EQ(in.sparseAlpha(alpha), expected);
        }
    }
}

}  // namespace
