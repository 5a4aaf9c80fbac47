#include "ranking/measures.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "ranking/localSearch.h"

namespace tindel {

namespace {

constexpr int symbols = 256;

// Among two transpositions that score alike, the preferred: least |t|, then the lower t.
bool preferred(int t, int other) {
    const int size = std::abs(t), otherSize = std::abs(other);
    return size != otherSize ? size < otherSize : t < other;
}

// The transpositions under which some symbol of a matches some symbol of b, in increasing
// order: those whose histogram bound is not 0.
std::vector<int> matchingTranspositions(const transpositionBounds& bounds) {
    std::vector<int> found;
    for (int t = -(symbols - 1); t <= symbols - 1; ++t)
        if (bounds[t + symbols - 1] != 0) found.push_back(t);
    return found;
}

// A transposition with its histogram bound on LCS(query + t, item).
struct Candidate {
    int transposition;
    std::size_t bound;
};

// The transpositions with a matched pair by decreasing histogram bound, the preferred first
// among equal bounds, so that the best found early lets the rest be skipped.
std::vector<Candidate> byBound(const symbolCounts& query, const symbolCounts& item) {
    const transpositionBounds bounds = histogramBounds(query, item);
    std::vector<Candidate> candidates;
    for (const int t : matchingTranspositions(bounds))
        candidates.push_back({t, bounds[t + symbols - 1]});
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& x, const Candidate& y) {
        return x.bound != y.bound ? x.bound > y.bound : preferred(x.transposition, y.transposition);
    });
    return candidates;
}

// A lower bound on the distance of query + t to any substring of item: m - LCS(query + t, item),
// since a substring holds no more of the query than the whole item.
long long lcsLower(const PreparedQuery& query, Sequence item, int t) {
    const std::size_t lcs = bitParallelLcs(query.masks, item.data(), item.size(), t);
    return static_cast<long long>(query.melody.size()) - static_cast<long long>(lcs);
}

// The largest d_ID^t with which an item of length n can still rank before bar or tie with it
// under the global or normalized measure; -1 when no distance can.
long long distanceLimit(const Score& bar, Measure measure, std::size_t m, std::size_t n) {
    if (measure == Measure::global) return bar.distance;
    // d / (m + n) <= bd / bL, that is d * bL <= bd * (m + n); a bar of two empty sequences
    // counts as 0.
    const unsigned long long length = m + n;
    const unsigned long long barLength = bar.queryLength + bar.itemLength;
    if (length == 0) return 0;
    if (barLength == 0) return 0;
    return static_cast<long long>(static_cast<unsigned long long>(bar.distance) * length /
                                  barLength);
}

Score lengths(std::size_t m, std::size_t n) {
    Score score;
    score.queryLength = m;
    score.itemLength = n;
    return score;
}

// d_ID^t with its transposition over every transposition with a matched pair, no bound used.
Score unprunedGlobal(const PreparedQuery& query, Sequence item) {
    const std::size_t m = query.melody.size(), n = item.size();
    bestTransposition best{0, 0};
    const symbolCounts counts = countSymbols(item.data(), n);
    for (const int t : matchingTranspositions(histogramBounds(query.counts, counts))) {
        const std::size_t lcs = bitParallelLcs(query.masks, item.data(), n, t);
        if (lcs > best.lcs || (lcs == best.lcs && preferred(t, best.transposition)))
            best = {lcs, t};
    }
    Score score = lengths(m, n);
    score.distance = static_cast<int>(m + n - 2 * best.lcs);
    score.transposition = best.transposition;
    return score;
}

std::optional<Score> globalScore(const PreparedQuery& query, Sequence item,
                                 const RankOptions& options, const Score* bar) {
    if (!options.prune) return unprunedGlobal(query, item);
    const std::size_t m = query.melody.size(), n = item.size();
    // d = m + n - 2 lcs <= limit needs lcs >= (m + n - limit) / 2, rounded up.
    std::size_t minLcs = 0;
    if (bar != nullptr) {
        const long long limit = distanceLimit(*bar, options.measure, m, n);
        if (limit < 0) return std::nullopt;
        const long long needed = static_cast<long long>(m + n) - limit;
        if (needed > 0) minLcs = static_cast<std::size_t>((needed + 1) / 2);
    }
    const bestTransposition best = bitParallelBest(query.melody.data(), m, item.data(), n, minLcs);
    if (best.lcs < minLcs) return std::nullopt;
    Score score = lengths(m, n);
    score.distance = static_cast<int>(m + n - 2 * best.lcs);
    score.transposition = best.transposition;
    return score;
}

// The local measure, no better than cutoff wanted: with prune, the transpositions whose bound
// m - bound(t) shows they cannot reach min(best so far, cutoff) are skipped, and the result is
// exact only when its distance is at most cutoff.
Score localScore(const PreparedQuery& query, Sequence item, bool prune, int cutoff) {
    const std::size_t m = query.melody.size(), n = item.size();
    Score best = lengths(m, n);
    // The empty passage: m deletions, under any transposition, so t = 0, and end 0 (no passage
    // to point at, as alignLocal has no pairs then).
    best.distance = static_cast<int>(m);
    best.end = 0;
    const symbolCounts counts = countSymbols(item.data(), n);
    const std::vector<unsigned char> text = padded(item);
    std::vector<Candidate> candidates;
    if (prune) {
        candidates = byBound(query.counts, counts);
    } else {
        for (const int t : matchingTranspositions(histogramBounds(query.counts, counts)))
            candidates.push_back({t, 0});
    }
    for (const Candidate& candidate : candidates) {
        const int t = candidate.transposition;
        // Every distance is at most m, so a cutoff of m lets each table run to its end.
        const int within = prune ? std::min(best.distance, cutoff) : static_cast<int>(m);
        if (prune) {
            // Any substring's distance is at least m - LCS >= m - bound(t); the bounds only
            // fall from here on.
            const long long lower =
                static_cast<long long>(m) - static_cast<long long>(candidate.bound);
            if (lower > within) break;
            if (lower == best.distance && !preferred(t, best.transposition)) continue;
            // The same with the LCS of the whole item, by the bit-parallel kernel: far cheaper
            // than the table and far tighter than the histograms.
            if (lcsLower(query, item, t) > within) continue;
        }
        const LocalBest found = localSearch(query.padded.data(), static_cast<int>(m), text.data(),
                                            static_cast<int>(n), t, within, nullptr);
        if (found.distance > within) continue;
        if (found.distance < best.distance ||
            (found.distance == best.distance && preferred(t, best.transposition))) {
            best.distance = found.distance;
            best.transposition = t;
            best.end = found.end;
        }
    }
    return best;
}

std::optional<Score> occurrencesScore(const PreparedQuery& query, Sequence item,
                                      const RankOptions& options, const Score* bar) {
    const std::size_t m = query.melody.size(), n = item.size();
    const int k = options.k;
    Score score = lengths(m, n);
    score.distance = -1;
    // No more occurrences than end positions.
    if (options.prune && bar != nullptr && n < bar->occurrences) return std::nullopt;
    if (k < 0 || n == 0) return score;
    if (static_cast<long long>(k) >= static_cast<long long>(m)) {
        // Deleting all of the query costs m: every end position is an occurrence, and the
        // closest is the local measure.
        Score closest = localScore(query, item, options.prune, static_cast<int>(m));
        closest.occurrences = n;
        return closest;
    }
    std::vector<std::uint8_t> marks(n, 0);
    const symbolCounts counts = countSymbols(item.data(), n);
    const std::vector<unsigned char> text = padded(item);
    std::vector<int> transpositions;
    if (options.prune) {
        // Under t no substring comes closer than m - bound(t), nor than m - LCS(query + t, item).
        for (const Candidate& candidate : byBound(query.counts, counts)) {
            if (static_cast<long long>(m) - static_cast<long long>(candidate.bound) > k) break;
            if (lcsLower(query, item, candidate.transposition) <= k)
                transpositions.push_back(candidate.transposition);
        }
    } else {
        transpositions = matchingTranspositions(histogramBounds(query.counts, counts));
    }
    for (const int t : transpositions) {
        const LocalBest found = localSearch(query.padded.data(), static_cast<int>(m), text.data(),
                                            static_cast<int>(n), t, k, marks.data());
        if (found.distance > k) continue;
        if (score.distance < 0 || found.distance < score.distance ||
            (found.distance == score.distance && preferred(t, score.transposition))) {
            score.distance = found.distance;
            score.transposition = t;
            score.end = found.end;
        }
    }
    for (const std::uint8_t mark : marks) score.occurrences += mark;
    return score;
}

}  // namespace

PreparedQuery prepareQuery(Sequence query) {
    return {query, countSymbols(query.data(), query.size()),
            makeBitMasks(query.data(), query.size()), padded(query)};
}

std::optional<Score> scoreWithin(const PreparedQuery& query, Sequence item,
                                 const RankOptions& options, const Score* bar) {
    if (!options.prune) bar = nullptr;
    switch (options.measure) {
        case Measure::local: {
            const int cutoff = bar == nullptr ? INT_MAX : bar->distance;
            Score local = localScore(query, item, options.prune, cutoff);
            if (local.distance > cutoff) return std::nullopt;
            return local;
        }
        case Measure::occurrences:
            return occurrencesScore(query, item, options, bar);
        case Measure::global:
        case Measure::normalized:
            break;
    }
    return globalScore(query, item, options, bar);
}

void checkLength(const char* function, const std::string& name, Sequence sequence) {
    constexpr std::size_t longest = 1073741822;
    if (sequence.size() <= longest) return;
    throw std::invalid_argument(std::string("tindel::") + function + ": sequence " + name +
                                " holds " + std::to_string(sequence.size()) +
                                " symbols, more than the " + std::to_string(longest) +
                                " it can take");
}

Score score(Sequence query, Sequence item, Measure measure, int k, bool prune) {
    checkLength("score", "query", query);
    checkLength("score", "item", item);
    RankOptions options;
    options.measure = measure;
    options.k = k;
    options.prune = prune;
    return *scoreWithin(prepareQuery(query), item, options, nullptr);
}

}  // namespace tindel
