// Plain table references for the indel distance and the gap-limited indel distance, written
// for clarity over small inputs. Sequences are 0-based vectors of byte values.
#pragma once

#include <algorithm>
#include <climits>
#include <vector>

// d_ID(a + t, b) = |a| + |b| - 2 * LCS(a + t, b), with the LCS from the textbook table.
inline int referenceIndel(const std::vector<int>& a, const std::vector<int>& b, int t) {
    const size_t m = a.size(), n = b.size();
    std::vector<std::vector<int>> lcs(m + 1, std::vector<int>(n + 1, 0));
    for (size_t i = 1; i <= m; ++i)
        for (size_t j = 1; j <= n; ++j)
            lcs[i][j] = static_cast<long long>(a[i - 1]) + t == b[j - 1]
                            ? lcs[i - 1][j - 1] + 1
                            : std::max(lcs[i - 1][j], lcs[i][j - 1]);
    return static_cast<int>(m + n) - 2 * lcs[m][n];
}

// d_ID^alpha(a, b): m + n - 2L for the largest number L of matched pairs of an alignment in
// which every run of unmatched symbols of a, and every one of b, between two matched pairs,
// before the first and after the last, is at most alpha long; INT_MAX when there is none.
// A table over states (i, j, gapA, gapB): a[0..i) and b[0..j) consumed, with gapA and gapB
// unmatched symbols of each since the last matched pair; it holds the most matched pairs.
inline int referenceGapLimited(const std::vector<int>& a, const std::vector<int>& b, int alpha) {
    const int m = static_cast<int>(a.size()), n = static_cast<int>(b.size());
    if (alpha < 0) return INT_MAX;  // not even an empty gap is allowed
    // A gap never exceeds the length of its sequence, so a larger limit restricts nothing.
    if (alpha >= std::max(m, n)) return referenceIndel(a, b, 0);
    const int g = alpha + 1;
    const int none = -1;
    std::vector<int> best(static_cast<size_t>(m + 1) * (n + 1) * g * g, none);
    auto at = [&](int i, int j, int gapA, int gapB) -> int& {
        return best[((static_cast<size_t>(i) * (n + 1) + j) * g + gapA) * g + gapB];
    };
    at(0, 0, 0, 0) = 0;
    for (int i = 0; i <= m; ++i)
        for (int j = 0; j <= n; ++j)
            for (int gapA = 0; gapA < g; ++gapA)
                for (int gapB = 0; gapB < g; ++gapB) {
                    const int v = at(i, j, gapA, gapB);
                    if (v == none) continue;
                    if (i < m && gapA + 1 <= alpha)
                        at(i + 1, j, gapA + 1, gapB) = std::max(at(i + 1, j, gapA + 1, gapB), v);
                    if (j < n && gapB + 1 <= alpha)
                        at(i, j + 1, gapA, gapB + 1) = std::max(at(i, j + 1, gapA, gapB + 1), v);
                    if (i < m && j < n && a[i] == b[j])
                        at(i + 1, j + 1, 0, 0) = std::max(at(i + 1, j + 1, 0, 0), v + 1);
                }
    int most = none;
    for (int gapA = 0; gapA < g; ++gapA)
        for (int gapB = 0; gapB < g; ++gapB) most = std::max(most, at(m, n, gapA, gapB));
    return most == none ? INT_MAX : m + n - 2 * most;
}
