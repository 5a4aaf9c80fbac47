// Occurrence lists and the sweep from interval marks to occurrence positions.
#include <gtest/gtest.h>

#include <climits>
#include <utility>
#include <vector>

#include "search/occurrences.h"
#include "searchHelpers.h"

using namespace tindel::detail;

namespace {

// One row of the table: the intervals are turned into marks, and expected lists the positions they
// cover, each once however many intervals share it.
struct SweepCase {
    const char* name;
    int n;
    std::vector<std::pair<int, int>> intervals;  // [s, e] with 1 <= s <= e <= n
    std::vector<int> expected;
};

TEST(ReportOccurrences, CoveredPositionsOnceAndIncreasing) {
    const std::vector<SweepCase> cases = {
        {"overlapping", 8, {{2, 5}, {4, 6}}, {2, 3, 4, 5, 6}},
        {"single position", 5, {{3, 3}}, {3}},
        {"no positions", 0, {}, {}},
        {"no marks", 4, {}, {}},
        {"same interval twice", 6, {{1, 4}, {1, 4}}, {1, 2, 3, 4}},
        {"adjacent intervals", 5, {{1, 2}, {3, 4}}, {1, 2, 3, 4}},
        {"gap between intervals", 7, {{1, 2}, {5, 5}}, {1, 2, 5}},
        {"nested, ending at n", 6, {{2, 6}, {3, 4}, {6, 6}}, {2, 3, 4, 5, 6}},
    };
    for (const SweepCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Positions run from 1 to n, so the arrays need n + 1 entries; entry 0 stays unused, and n
        // = 0 still gives arrays of one entry.
        std::vector<int> openMarks(c.n + 1, 0), closeMarks(c.n + 1, 0);
        for (const auto& [s, e] : c.intervals) {
            // Marks are counts, not flags: {1, 4} given twice leaves 2 at openMarks[1] and at
            // closeMarks[4]. The end is inclusive, so {3, 3} opens and closes at 3 and still
            // covers it.
            ++openMarks[s];
            ++closeMarks[e];
        }
        EXPECT_EQ(sweep(c.n, openMarks, closeMarks), c.expected);
    }
}

TEST(ReportOccurrences, NewListHoldsOnlyItsDummy) {
    occList* list = createOcclist();
    ASSERT_NE(list->head, nullptr);
    EXPECT_EQ(list->head, list->tail);
    EXPECT_EQ(list->head->next, nullptr);
    emptyOcclist(list);
}

TEST(ReportOccurrences, AppendsAfterEarlierOccurrencesAndCountsOnlyNewOnes) {
    occList* list = createOcclist();
    std::vector<int> openMarks(5, 0), closeMarks(5, 0);
    openMarks[1] = closeMarks[2] = 1;
    EXPECT_EQ(reportOccurrences(4, openMarks.data(), closeMarks.data(), list), 2);
    std::vector<int> laterOpen(5, 0), laterClose(5, 0);
    laterOpen[2] = laterClose[4] = 1;
    // The second interval, [2, 4], adds 3 positions to the 2 already listed. Position 2 then
    // appears twice, because duplicates are merged only within one call.
    EXPECT_EQ(reportOccurrences(4, laterOpen.data(), laterClose.data(), list), 3);
    EXPECT_EQ(positionsOf(list), (std::vector<int>{1, 2, 2, 3, 4}));
    emptyOcclist(list);
}

// Sums of open marks beyond INT_MAX must neither overflow nor hide the covered positions.
TEST(ReportOccurrences, RunningCountExceedsThirtyTwoBits) {
    // The count of open intervals reaches 2 * INT_MAX at position 2, falls to INT_MAX after it and
    // to 0 after position 3, leaving 4 uncovered.
    std::vector<int> openMarks = {0, INT_MAX, INT_MAX, 0, 0};
    std::vector<int> closeMarks = {0, 0, INT_MAX, INT_MAX, 0};
    EXPECT_EQ(sweep(4, openMarks, closeMarks), (std::vector<int>{1, 2, 3}));
}

TEST(ReportOccurrences, LeavesTheMarksAndEntryZeroAlone) {
    // A sweep that added entry 0 to its count would reach position 1 with -5 + 1 = -4 and miss it.
    std::vector<int> openMarks = {-5, 1, 0, 0};
    std::vector<int> closeMarks = {-5, 0, 1, 0};
    const auto before = std::make_pair(openMarks, closeMarks);
    EXPECT_EQ(sweep(3, openMarks, closeMarks), (std::vector<int>{1, 2}));
    EXPECT_EQ(std::make_pair(openMarks, closeMarks), before);
}

}  // namespace
