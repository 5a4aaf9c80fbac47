// The wide row of the dense table (eight cells at a time) against the plain one, cell by cell,
// on every row length from 0 to 40, so that every count of whole blocks and every remainder is
// covered, and with nothing written past the row's end.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "structures/indelTable.h"

using namespace tindel::detail;

namespace {

TEST(IndelRow, WideRowEqualsPlainRowOnEveryLength) {
    if (!hasWideIndelRows()) GTEST_SKIP() << "no wide rows on this processor";
    const int guard = -12345;  // in the cells past n, which neither row may touch
    std::mt19937 random(515);
    for (int n = 0; n <= 40; ++n) {
        for (int symbols : {1, 2, 4, 256}) {
            // B over the given number of symbols, with a row above from a genuine table: rows of
            // random A symbols under plainIndelRow from the first row D[0][j] = j.
            std::vector<unsigned char> B(n + 2 + 8, 0);
            for (int j = 1; j <= n; ++j) B[j] = static_cast<unsigned char>(random() % symbols);
            std::vector<int> above(n + 1);
            for (int j = 0; j <= n; ++j) above[j] = j;
            const int rows = static_cast<int>(random() % 6);
            for (int i = 1; i <= rows; ++i) {
                std::vector<int> next(n + 1);
                next[0] = i;
                plainIndelRow(above.data(), next.data(), B.data(), 1, n,
                              static_cast<int>(random() % symbols));
                above = next;
            }
            // A symbol of B, one absent from B, and -1 (A[i] + t outside the bytes).
            for (int a : {static_cast<int>(random() % symbols), symbols, -1}) {
                SCOPED_TRACE("n " + std::to_string(n) + ", " + std::to_string(symbols) +
                             " symbols, a " + std::to_string(a));
                std::vector<int> plain(n + 1 + 16, guard), wide(n + 1 + 16, guard);
                plain[0] = wide[0] = rows + 1;
                plainIndelRow(above.data(), plain.data(), B.data(), 1, n, a);
                wideIndelRow(above.data(), wide.data(), B.data(), n, a);
                for (size_t j = 0; j < plain.size(); ++j) ASSERT_EQ(wide[j], plain[j]) << "cell " << j;
            }
        }
    }
}

}  // namespace
