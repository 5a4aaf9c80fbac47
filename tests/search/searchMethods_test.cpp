// The dense and the sparse search of one transposition, seen through the marks they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <numeric>
#include <string>
#include <vector>

#include "matches/matchList.h"
#include "search/denseSearch.h"
#include "search/sparseSearch.h"
#include "structures/distanceTable.h"
#include "searchHelpers.h"

using namespace tindel::detail;

namespace {

constexpr int untouched = 12345;  // entry 0 of the mark arrays, which no search may touch

struct Marks {
    std::vector<int> open, close;
    explicit Marks(int n) : open(n + 1, 0), close(n + 1, 0) { open[0] = close[0] = untouched; }
};

// Marks of searchDP for A + t against B, added to marks.
void denseMarks(const std::string& a, const std::string& b, int k, int t, Marks& marks) {
    const auto A = sequence(a), B = sequence(b);
    const int m = static_cast<int>(a.size()), n = static_cast<int>(b.size());
    distanceTable D(m + 2, n + 2);
    searchDP(A.data(), B.data(), m, n, k, D.rows(), t, marks.open.data(), marks.close.data());
}

// Marks of searchOccurrences over the match list of t, added to marks; a list without a match
// is skipped, as the driver skips it.
void sparseMarks(const std::string& a, const std::string& b, int k, int t, Marks& marks) {
    const auto A = sequence(a), B = sequence(b);
    const int m = static_cast<int>(a.size()), n = static_cast<int>(b.size());
    integerList Sigma[256];
    matchList list;
    preProcess(A.data(), B.data(), m, n, &list, Sigma, t);
    if (holdsMatch(&list))
        searchOccurrences(m, n, k, t, &list, marks.open.data(), marks.close.data());
    releaseMatchList(&list);
    releasePositionIndex(Sigma);
}

std::vector<int> densePositions(const std::string& a, const std::string& b, int k, int t = 0) {
    Marks marks(static_cast<int>(b.size()));
    denseMarks(a, b, k, t, marks);
    return sweep(static_cast<int>(b.size()), marks.open, marks.close);
}

std::vector<int> sparsePositions(const std::string& a, const std::string& b, int k, int t = 0) {
    Marks marks(static_cast<int>(b.size()));
    sparseMarks(a, b, k, t, marks);
    return sweep(static_cast<int>(b.size()), marks.open, marks.close);
}

struct SearchCase {
    const char* name;
    std::string a, b;
    int k;
    std::vector<int> sparse, dense;
};

TEST(Search, PositionsOfOneTransposition) {
    const std::vector<SearchCase> cases = {
        {"worked example", "ab", "xab", 0, {3}, {3}},
        {"k >= m, chain before the end", "a", "xa", 1, {2}, {1, 2}},
        {"k >= m, chain at the start", "a", "axxx", 1, {1, 2}, {1, 2, 3, 4}},
        {"exact occurrences", "ab", "abab", 0, {2, 4}, {2, 4}},
        {"gapped occurrences, k < m", "abc", "axbxc", 2, {1, 3, 5}, {1, 3, 5}},
        {"k >= m marks all densely", "abc", "zzbzz", 3, {3, 4}, {1, 2, 3, 4, 5}},
        {"no match, k >= m", "ab", "xyz", 2, {}, {1, 2, 3}},
        {"n = 0", "ab", "", 5, {}, {}},
        {"m = 0, k = 0", "", "xyz", 0, {}, {1, 2, 3}},
        {"m = 0, k < 0", "", "xyz", -1, {}, {}},
        {"k < 0", "ab", "ab", -1, {}, {}},
        {"huge k", "ab", "xab", INT_MAX, {2, 3}, {1, 2, 3}},
        {"least k", "ab", "ab", INT_MIN, {}, {}},
    };
    for (const SearchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sparsePositions(c.a, c.b, c.k), c.sparse);
        EXPECT_EQ(densePositions(c.a, c.b, c.k), c.dense);
    }
}

// The worked example leaves exactly one interval, [3, 3]; the pair (1, 2) reaches only 1 < 2.
TEST(Search, WorkedExampleMarksOneInterval) {
    for (bool dense : {false, true}) {
        SCOPED_TRACE(dense ? "dense" : "sparse");
        Marks marks(3);
        (dense ? denseMarks : sparseMarks)("ab", "xab", 0, 0, marks);
        EXPECT_EQ(marks.open, (std::vector<int>{untouched, 0, 0, 1}));
        EXPECT_EQ(marks.close, (std::vector<int>{untouched, 0, 0, 1}));
    }
}

// A second search adds its marks to those of the first; nothing is cleared and entry 0 stays.
TEST(Search, MarksAccumulateAcrossCalls) {
    for (bool dense : {false, true}) {
        SCOPED_TRACE(dense ? "dense" : "sparse");
        Marks marks(4);
        (dense ? denseMarks : sparseMarks)("ab", "abab", 0, 0, marks);
        (dense ? denseMarks : sparseMarks)("ab", "abab", 0, 0, marks);
        EXPECT_EQ(marks.open, (std::vector<int>{untouched, 0, 2, 0, 2}));
        EXPECT_EQ(marks.close, (std::vector<int>{untouched, 0, 2, 0, 2}));
    }
}

// With A = ab, B = abx and k = 3, the pair (2, 2) reaches e = 5 > n, the pair (1, 1) e = 3 = n;
// both close at n, and the arrays of n + 1 entries are never written past.
TEST(SparseSearch, IntervalEndBeyondNClosesAtN) {
    Marks marks(3);
    sparseMarks("ab", "abx", 3, 0, marks);
    EXPECT_EQ(marks.open, (std::vector<int>{untouched, 1, 1, 0}));
    EXPECT_EQ(marks.close, (std::vector<int>{untouched, 0, 0, 2}));
}

// k - h - m stays exact at both ends of the int range: INT_MAX marks [posB, n] for every pair,
// INT_MIN marks nothing.
TEST(SparseSearch, ExtremeThresholds) {
    const std::string a = "abab", b = "babbaab";
    const int n = static_cast<int>(b.size());
    Marks huge(n);
    sparseMarks(a, b, INT_MAX, 0, huge);
    int pairs = 0;
    for (int j = 1; j <= n; ++j) {
        const int inColumn = static_cast<int>(std::count(a.begin(), a.end(), b[j - 1]));
        EXPECT_EQ(huge.open[j], inColumn) << "column " << j;
        pairs += inColumn;
    }
    EXPECT_EQ(std::accumulate(huge.close.begin() + 1, huge.close.end() - 1, 0), 0);
    EXPECT_EQ(huge.close[n], pairs);

    Marks least(n);
    sparseMarks(a, b, INT_MIN, 0, least);
    EXPECT_EQ(std::accumulate(least.open.begin() + 1, least.open.end(), 0), 0);
    EXPECT_EQ(std::accumulate(least.close.begin() + 1, least.close.end(), 0), 0);
}

// The dense search compares A[i] + t with B[j] as integers: 250 + 6 is not the byte 0.
TEST(DenseSearch, TranspositionWithoutWrapAround) {
    const std::string a(1, static_cast<char>(250));
    EXPECT_EQ(densePositions(a, std::string(1, '\0'), 0, 6), (std::vector<int>{}));
    EXPECT_EQ(densePositions(a, std::string(1, '\0'), 0, -250), (std::vector<int>{1}));
    EXPECT_EQ(densePositions(a, std::string(1, static_cast<char>(255)), 0, 5),
              (std::vector<int>{1}));
    EXPECT_EQ(densePositions(a, std::string(1, static_cast<char>(255)), 0, -251),
              (std::vector<int>{}));
}

}  // namespace
