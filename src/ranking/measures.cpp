#include "ranking/measures.h"

#include <algorithm>
#include <array>
#include <climits>
#include <stdexcept>
#include <vector>

#include "ranking/preparedQuery.h"
#include "structures/indelTable.h"

namespace tindel::detail {

namespace {

// The largest d_ID^t with which an item of length n can still rank before bar or tie with it
// under the global or normalized measure (with strict, rank before it); -1 when no distance can.
long long distanceLimit(const Score& bar, Measure measure, std::size_t m, std::size_t n,
                        bool strict) {
    if (measure == Measure::global) return bar.distance - (strict ? 1 : 0);
    // d / (m + n) <= bd / bL, that is d * bL <= bd * (m + n) (with strict, d * bL < bd * (m + n));
    // two empty sequences count as 0, which only a bar above 0 lets through strictly.
    const unsigned long long length = m + n;
    const unsigned long long barLength = bar.queryLength + bar.itemLength;
    const unsigned long long most = static_cast<unsigned long long>(bar.distance) * length;
    if (length == 0) return strict && (barLength == 0 || bar.distance == 0) ? -1 : 0;
    if (barLength == 0) return strict ? -1 : 0;
    if (!strict) return static_cast<long long>(most / barLength);
    return most == 0 ? -1 : static_cast<long long>((most - 1) / barLength);
}

Score lengths(std::size_t m, std::size_t n) {
    Score score;
    score.queryLength = m;
    score.itemLength = n;
    return score;
}

// d_ID^t with its transposition over every transposition with a matched pair, no bound used.
Score unprunedGlobal(const PreparedPattern& query, Sequence item) {
    const std::size_t m = query.sequence.size(), n = item.size();
    bestTransposition best{0, 0};
    const symbolHistogram histogram = histogramOf(item.data(), n);
    const std::vector<int> matched = transpositionsWithMatches(histogramBoundsOf(
        query.symbols, histogram.counts, histogram.lowest, histogram.highest));
    // Several transpositions at a time in lanes, each LCS in full.
    for (std::size_t first = 0; first < matched.size(); first += lcsLanes) {
        const std::size_t count = std::min(lcsLanes, matched.size() - first);
        const std::array<std::size_t, lcsLanes> none{};
        std::array<std::size_t, lcsLanes> lcs;
        bitParallelLcsLanes(query.masks, item.data(), n, matched.data() + first, count,
                            none.data(), lcs.data());
        for (std::size_t l = 0; l < count; ++l) {
            const int t = matched[first + l];
            if (lcs[l] > best.lcs ||
                (lcs[l] == best.lcs && preferredTransposition(t, best.transposition)))
                best = {lcs[l], t};
        }
    }
    Score score = lengths(m, n);
    score.distance = static_cast<int>(m + n - 2 * best.lcs);
    score.transposition = best.transposition;
    return score;
}

std::optional<Score> globalScore(const PreparedPattern& query, Sequence item,
                                 const RankOptions& options, const Score* bar, bool strict,
                                 const detail::Cancel& cancel) {
    if (!options.prune) return unprunedGlobal(query, item);
    const std::size_t m = query.sequence.size(), n = item.size();
    // d = m + n - 2 lcs <= limit needs lcs >= (m + n - limit) / 2, rounded up.
    std::size_t minLcs = 0;
    if (bar != nullptr) {
        const long long limit = distanceLimit(*bar, options.measure, m, n, strict);
        if (limit < 0) return std::nullopt;
        const long long needed = static_cast<long long>(m + n) - limit;
        if (needed > 0) minLcs = static_cast<std::size_t>((needed + 1) / 2);
    }
    const bestTransposition best =
        bitParallelBest(query.symbols, query.masks, m, item.data(), n, minLcs, cancel);
    if (best.lcs < minLcs) return std::nullopt;
    Score score = lengths(m, n);
    score.distance = static_cast<int>(m + n - 2 * best.lcs);
    score.transposition = best.transposition;
    return score;
}

// Sets the start of score's passage (1-based) from its end, transposition and distance; none
// for the empty passage (end 0). Costs a table of |query| * (|query| + distance) cells.
void withStart(Score& score, const PreparedPattern& query, Sequence item) {
    if (score.end == 0 || score.distance < 0) return;
    score.start = passageStart(query.sequence, item, score.transposition, score.end,
                               score.distance) + 1;
}

// The local measure, no better than cutoff wanted: exact only when its distance is at most
// cutoff (see nearestPassage).
Score localScore(const PreparedPattern& query, Sequence item, bool prune, int cutoff,
                 const detail::Cancel& cancel) {
    const NearestPassage nearest = nearestPassage(query, item, prune, cutoff, cancel);
    Score score = lengths(query.sequence.size(), item.size());
    score.distance = nearest.distance;
    score.transposition = nearest.transposition;
    score.end = nearest.end;
    return score;
}

std::optional<Score> occurrencesScore(const PreparedPattern& query, Sequence item,
                                      const RankOptions& options, const Score* bar, bool strict,
                                      const detail::Cancel& cancel) {
    const std::size_t m = query.sequence.size(), n = item.size();
    const int k = options.k;
    Score score = lengths(m, n);
    score.distance = -1;
    // No more occurrences than end positions.
    if (options.prune && bar != nullptr && n < bar->occurrences + (strict ? 1 : 0))
        return std::nullopt;
    if (k < 0 || n == 0) return score;
    if (static_cast<long long>(k) >= static_cast<long long>(m)) {
        // Deleting all of the query costs m: every end position is an occurrence, and the
        // closest is the local measure.
        Score closest = localScore(query, item, options.prune, static_cast<int>(m), cancel);
        closest.occurrences = n;
        withStart(closest, query, item);
        return closest;
    }
    // No passage within k under any transposition, as the shapes show: no occurrence at all.
    // Exact, so taken with or without prune.
    if (!passageMayBeWithin(query.shapes, m, item.data(), n, k)) return score;
    std::vector<std::uint8_t> marks(n, 0);
    const symbolHistogram histogram = histogramOf(item.data(), n);
    const symbolCounts& itemCounts = histogram.counts;
    const boundsRange bounds =
        histogramBoundsOf(query.symbols, itemCounts, histogram.lowest, histogram.highest);
    std::vector<int> transpositions;
    if (options.prune) {
        // Under t no substring comes closer than m - bound(t), nor than m - LCS(query + t, item):
        // for a small k the LCS turns away nearly every transposition that the histograms leave.
        for (const int t : transpositionsByBound(bounds)) {
            const long long bound = static_cast<long long>(boundOf(bounds, t));
            if (static_cast<long long>(m) - bound > k) break;
            const std::size_t lcs = bitParallelLcs(query.masks, item.data(), n, t);
            if (static_cast<long long>(m) - static_cast<long long>(lcs) <= k)
                transpositions.push_back(t);
        }
    } else {
        // The kernel's own stop before its first column: no passage under t comes within k when
        // m - bound(t) exceeds it, so the result is the same without the pruning by LCS.
        for (const int t : transpositionsWithMatches(bounds)) {
            const long long bound = static_cast<long long>(boundOf(bounds, t));
            if (static_cast<long long>(m) - bound <= k) transpositions.push_back(t);
        }
    }
    // Several transpositions at a time through the kernel; a lone one with its early stop.
    const std::size_t batchSize = detail::passageWalk(m, n);
    for (std::size_t first = 0; first < transpositions.size(); first += batchSize) {
        const std::size_t count = std::min(batchSize, transpositions.size() - first);
        stopIfRequested(cancel);
        const int* batch = transpositions.data() + first;
        std::array<PassageEnd, detail::passageLanes> ends;
        if (count == 1) {
            const detail::PassageCounts counts{&query.counts, &itemCounts,
                                               boundOf(bounds, batch[0])};
            ends[0] = detail::passageEnds(query.masks, m, item.data(), n, batch[0], k,
                                          marks.data(), &counts);
        } else {
            // Distances only, end 0: the end of the best is found below.
            std::array<int, detail::passageLanes> least;
            detail::passageLeastBatch(query.masks, m, item.data(), n, batch, count, k,
                                      marks.data(), least.data());
            for (std::size_t l = 0; l < count; ++l) ends[l] = {least[l], 0};
        }
        for (std::size_t l = 0; l < count; ++l) {
            const PassageEnd found = ends[l];
            const int t = batch[l];
            if (found.distance > k) continue;
            if (score.distance < 0 || found.distance < score.distance ||
                (found.distance == score.distance &&
                 preferredTransposition(t, score.transposition))) {
                score.distance = found.distance;
                score.transposition = t;
                score.end = found.end;
            }
        }
    }
    if (score.distance >= 0 && score.end == 0)
        score.end = detail::passageEnd(query.masks, m, item.data(), n, score.transposition,
                                       score.distance);
    for (const std::uint8_t mark : marks) score.occurrences += mark;
    withStart(score, query, item);
    return score;
}

}  // namespace

std::optional<Score> scoreWithin(const PreparedPattern& query, Sequence item,
                                 const RankOptions& options, const Score* bar, bool strict,
                                 const detail::Cancel& cancel) {
    if (!options.prune) bar = nullptr;
    switch (options.measure) {
        case Measure::local: {
            const int cutoff = bar == nullptr ? INT_MAX : bar->distance - (strict ? 1 : 0);
            if (cutoff < 0) return std::nullopt;
            Score local = localScore(query, item, options.prune, cutoff, cancel);
            if (local.distance > cutoff) return std::nullopt;
            withStart(local, query, item);
            return local;
        }
        case Measure::occurrences:
            return occurrencesScore(query, item, options, bar, strict, cancel);
        case Measure::global:
        case Measure::normalized:
            break;
    }
    return globalScore(query, item, options, bar, strict, cancel);
}

}  // namespace tindel::detail

namespace tindel {

using namespace detail;

namespace {

Score scoreOf(const PreparedPattern& query, Sequence item, Measure measure, int k, bool prune) {
    checkLength("score", "item", item);
    RankOptions options;
    options.measure = measure;
    options.k = k;
    options.prune = prune;
    return *scoreWithin(query, item, options, nullptr);
}

}  // namespace

Score score(Sequence query, Sequence item, Measure measure, int k, bool prune) {
    checkLength("score", "query", query);
    return scoreOf(preparePattern(query), item, measure, k, prune);
}

Score score(const PreparedQuery& query, Sequence item, Measure measure, int k, bool prune) {
    return scoreOf(query.state().pattern, item, measure, k, prune);
}

}  // namespace tindel
