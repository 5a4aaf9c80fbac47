// Plain-table references for the approximate search: free-start indel distances of A + t to the
// substrings of B, with and without the demand for a matched pair.
#pragma once

#include <algorithm>
#include <climits>
#include <vector>

// Whether A[i] + t equals B[j], compared as integers without wrap-around.
inline bool referenceMatches(const std::vector<unsigned char>& A, const std::vector<unsigned char>& B,
                             int i, int j, int t) {
    return static_cast<int>(A[i]) + t == static_cast<int>(B[j]);
}

// For j = 0..n: the least indel distance between A[1..m] + t and a substring of B ending at j,
// the empty substring included. A and B are 1-based buffers of m + 1 and n + 1 or more bytes.
inline std::vector<int> referenceFreeStartDistances(const std::vector<unsigned char>& A,
                                                    const std::vector<unsigned char>& B, int m,
                                                    int n, int t) {
    std::vector<std::vector<int>> d(m + 1, std::vector<int>(n + 1, 0));
    for (int i = 1; i <= m; ++i) {
        d[i][0] = i;
        for (int j = 1; j <= n; ++j) {
            int best = std::min(d[i - 1][j], d[i][j - 1]) + 1;
            if (referenceMatches(A, B, i, j, t)) best = std::min(best, d[i - 1][j - 1]);
            d[i][j] = best;
        }
    }
    return d[m];
}

// As referenceFreeStartDistances, but only over alignments holding at least one matched pair;
// INT_MAX where there is none. withPair[i][j] is that least cost for A[1..i] and a substring
// ending at j; without a pair the least cost is always i (the empty substring).
inline std::vector<int> referenceMatchedFreeStartDistances(const std::vector<unsigned char>& A,
                                                           const std::vector<unsigned char>& B,
                                                           int m, int n, int t) {
    std::vector<std::vector<long long>> withPair(m + 1, std::vector<long long>(n + 1, LLONG_MAX / 2));
    for (int i = 1; i <= m; ++i)
        for (int j = 1; j <= n; ++j) {
            long long best = std::min(withPair[i - 1][j], withPair[i][j - 1]) + 1;
            if (referenceMatches(A, B, i, j, t))
                best = std::min(best, std::min(withPair[i - 1][j - 1], static_cast<long long>(i - 1)));
            withPair[i][j] = best;
        }
    std::vector<int> result(n + 1, INT_MAX);
    for (int j = 0; j <= n; ++j)
        if (m > 0 && withPair[m][j] < LLONG_MAX / 4) result[j] = static_cast<int>(withPair[m][j]);
    return result;
}

// The transpositions under which at least one pair of positions matches, increasing.
inline std::vector<int> referenceMatchingTranspositions(const std::vector<unsigned char>& A,
                                                        const std::vector<unsigned char>& B,
                                                        int m, int n) {
    std::vector<int> ts;
    for (int t = -256; t <= 256; ++t) {
        bool any = false;
        for (int i = 1; i <= m && !any; ++i)
            for (int j = 1; j <= n && !any; ++j) any = referenceMatches(A, B, i, j, t);
        if (any) ts.push_back(t);
    }
    return ts;
}
