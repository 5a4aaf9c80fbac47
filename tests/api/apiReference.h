// The public functions' answers computed from the plain table references: what each function
// must return, written out over every transposition with plain loops.
#pragma once

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "reference/indelReference.h"
#include "reference/searchReference.h"
#include "tindel/tindel.h"

using Bytes = std::vector<std::uint8_t>;

inline std::vector<int> ints(const Bytes& s) { return std::vector<int>(s.begin(), s.end()); }

// A 1-based buffer as the search references take it.
inline std::vector<unsigned char> oneBased(const Bytes& s) {
    std::vector<unsigned char> buffer(s.size() + 2, 0);
    for (size_t i = 0; i < s.size(); ++i) buffer[i + 1] = s[i];
    return buffer;
}

// True when (distance, t) is the better of two answers: lower distance, then lower |t|, then
// lower t.
inline bool better(int distance, int t, int bestDistance, int bestT) {
    if (distance != bestDistance) return distance < bestDistance;
    if (std::abs(t) != std::abs(bestT)) return std::abs(t) < std::abs(bestT);
    return t < bestT;
}

inline std::optional<int> expectedGapLimited(const Bytes& a, const Bytes& b, int alpha) {
    const int d = referenceGapLimited(ints(a), ints(b), alpha);
    if (d == INT_MAX) return std::nullopt;
    return d;
}

inline tindel::TranspositionResult expectedInvariant(const Bytes& a, const Bytes& b) {
    if (a.empty() || b.empty()) return {static_cast<int>(a.size() + b.size()), 0};
    tindel::TranspositionResult best{INT_MAX, 0};
    for (int t = -256; t <= 256; ++t) {
        const int d = referenceIndel(ints(a), ints(b), t);
        if (better(d, t, best.distance, best.transposition)) best = {d, t};
    }
    return best;
}

// Over the transpositions with a match: the least free-start distance at every end position
// (with a matched pair only, for sparse), kept where it is at most k.
inline std::vector<tindel::Occurrence> expectedOccurrences(const Bytes& pattern, const Bytes& text,
                                                           int k, bool sparse) {
    const int m = static_cast<int>(pattern.size()), n = static_cast<int>(text.size());
    const auto A = oneBased(pattern), B = oneBased(text);
    std::vector<tindel::Occurrence> best(n + 1, tindel::Occurrence{0, 0, INT_MAX});
    // The dense search takes an empty pattern, which matches nothing, at t = 0.
    const std::vector<int> ts =
        m == 0 && !sparse ? std::vector<int>{0} : referenceMatchingTranspositions(A, B, m, n);
    for (int t : ts) {
        const std::vector<int> d = sparse ? referenceMatchedFreeStartDistances(A, B, m, n, t)
                                          : referenceFreeStartDistances(A, B, m, n, t);
        for (int j = 1; j <= n; ++j)
            if (better(d[j], t, best[j].distance, best[j].transposition))
                best[j] = {static_cast<size_t>(j), t, d[j]};
    }
    std::vector<tindel::Occurrence> within;
    for (int j = 1; j <= n; ++j)
        if (best[j].distance != INT_MAX && best[j].distance <= k) within.push_back(best[j]);
    return within;
}
