/*
 * Collects the best-ranked items in a bounded heap and turns score limits into bars for pruning.
 * Candidates go through offer one at a time; measure and limit must stay the same between calls,
 * because the heap's order rests on them. bar and barItem read the heap's front, and bestFirst
 * sorts what was kept. The cutoff is separate: cutoffBar gives a rounded bound, withinCutoff the
 * exact test, and offer applies neither.
 */
#include "ranking/topN.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace tindel::detail {

bool offer(TopN& top, Ranked&& entry) {
    const auto before = [&top](const Ranked& a, const Ranked& b) {
        return compareRanked(a, b, top.measure) < 0;
    };
    if (top.limit == 0 || top.kept.size() < top.limit) {
        top.kept.push_back(std::move(entry));
        // Ordering by "ranks before" makes the worst item the heap's largest, hence its front.
        // Without a limit nothing is evicted, so no heap is built.
        if (top.limit != 0) std::push_heap(top.kept.begin(), top.kept.end(), before);
        return true;
    }
    // An entry that compares equal to the front is turned away too, and a rejected entry is not
    // moved from.
    if (!before(entry, top.kept.front())) return false;
    std::pop_heap(top.kept.begin(), top.kept.end(), before);
    top.kept.back() = std::move(entry);
    std::push_heap(top.kept.begin(), top.kept.end(), before);
    return true;
}

std::optional<Score> bar(const TopN& top) {
    // The test for 0 also keeps front() from being called on an empty vector.
    if (top.limit == 0 || top.kept.size() < top.limit) return std::nullopt;
    return top.kept.front().score;
}

std::optional<Ranked> barItem(const TopN& top) {
    if (top.limit == 0 || top.kept.size() < top.limit) return std::nullopt;
    return top.kept.front();
}

std::optional<Score> cutoffBar(const RankOptions& options) {
    if (!options.cutoff) return std::nullopt;
    const double cutoff = *options.cutoff;
    Score bar;
    switch (options.measure) {
        // The extremes are handled first because a double outside size_t's range must not be
        // converted; in between, 2.3 becomes 3.
        case Measure::occurrences:
            // Items with at least this many occurrences.
            bar.occurrences = cutoff <= 0 ? 0
                              : cutoff >= 1e18 ? std::size_t{1} << 62
                                               : static_cast<std::size_t>(std::ceil(cutoff));
            return bar;
        case Measure::normalized: {
            // A fraction d / 2^20 no smaller than the cutoff: it lets through every score
            // within the cutoff, and withinCutoff drops the few above it. Normalized distances
            // lie in 0..1; below 0 withinCutoff drops every score.
            constexpr double scale = 1 << 20;
            const double clamped = std::clamp(cutoff, 0.0, 2.0);
            // For example, 0.3 gives 314572.8, rounded up to 314573.
            bar.distance = static_cast<int>(std::ceil(clamped * scale));
            bar.queryLength = static_cast<std::size_t>(scale);
            return bar;
        }
        case Measure::global:
        case Measure::local:
            break;
    }
    // A negative cutoff keeps nothing; withinCutoff drops every score then.
    bar.distance = static_cast<int>(std::floor(std::clamp(cutoff, 0.0, double{INT_MAX})));
    return bar;
}

bool withinCutoff(const Score& score, const RankOptions& options) {
    if (!options.cutoff) return true;
    const double value = scoreValue(score, options.measure);
    return options.measure == Measure::occurrences ? value >= *options.cutoff
                                                   : value <= *options.cutoff;
}

const Score* tighterBar(const Score* a, const Score* b, Measure measure) {
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    return compareScores(*a, *b, measure) <= 0 ? a : b;
}

std::vector<Ranked> bestFirst(TopN top) {
    // A full sort, since without a limit kept is not a heap.
    std::sort(top.kept.begin(), top.kept.end(),
              [&top](const Ranked& a, const Ranked& b) {
                  return compareRanked(a, b, top.measure) < 0;
              });
    return std::move(top.kept);
}

}  // namespace tindel::detail
