#include "alignment/nearestPassage.h"

#include <algorithm>
#include <array>

#include "structures/indelTable.h"

namespace tindel::detail {

namespace {

// Row i of a table whose rows 0..i-1 are kept only as `above`: A[i] + t against B[1..n], with
// row[0] the value of column 0. The dense tables' recurrence for one row.
void nextRow(const unsigned char* A, int i, const unsigned char* B, int n, int t,
             std::vector<int>& above, std::vector<int>& row, int first) {
    row[0] = first;
    int* rows[2] = {above.data(), row.data()};
    fillIndelTable(A + i - 1, B, 1, n, rows, t);
    above.swap(row);
}

}  // namespace

PreparedPattern preparePattern(std::span<const std::uint8_t> pattern) {
    const symbolCounts counts = countSymbols(pattern.data(), pattern.size());
    return {pattern, counts, listSymbols(counts), makeBitMasks(pattern.data(), pattern.size()),
            countShapes(pattern.data(), pattern.size())};
}

NearestPassage nearestPassage(const PreparedPattern& pattern, std::span<const std::uint8_t> text,
                              bool prune, int cutoff, const detail::Cancel& cancel) {
    const std::size_t m = pattern.sequence.size(), n = text.size();
    // The empty passage: m deletions under any transposition, so t = 0, and end 0.
    NearestPassage best{static_cast<int>(m), 0, 0};
    // Nothing within cutoff under any transposition: the empty passage, m > cutoff away, says so.
    if (prune && cutoff < best.distance &&
        !passageMayBeWithin(pattern.shapes, m, text.data(), n, cutoff))
        return best;
    // The item's side of the bounds (its counts and range of symbols), and the bounds of the
    // transpositions that can match at all; nothing allocated per item.
    const symbolHistogram histogram = histogramOf(text.data(), n);
    const symbolCounts& textCounts = histogram.counts;
    const boundsRange bounds =
        histogramBoundsOf(pattern.symbols, textCounts, histogram.lowest, histogram.highest);
    // Every distance is at most m, so without prune every exact one counts.
    const int limit = prune ? cutoff : static_cast<int>(m);
    const auto lowerBound = [&](int t) {
        // Any substring's distance is at least m - LCS >= m - bound(t).
        return static_cast<long long>(m) - static_cast<long long>(boundOf(bounds, t));
    };
    // The transpositions that can come within the limit (a match at least, and a bound of
    // m - limit), in increasing order; when more than one walk of the kernel takes, best bound
    // first, so that the best found early turns the rest away (a transposition whose bound
    // cannot reach the best so far cannot change the result).
    const std::size_t needed = static_cast<std::size_t>(
        std::max(1LL, static_cast<long long>(m) - static_cast<long long>(limit)));
    std::array<int, transpositionSlots> kept;
    const std::span<int> candidates(kept.data(), transpositionsReaching(bounds, needed, kept));
    const std::size_t batchSize = detail::passageWalk(m, n);
    const bool byBound = candidates.size() > batchSize;
    if (byBound)
        std::sort(candidates.begin(), candidates.end(),
                  [&](int s, int t) { return beforeByBound(bounds, s, t); });
    // The transpositions to compute go through the kernel several at a time; a lone one goes
    // alone, with the kernel's early stop at the best so far.
    std::array<int, detail::passageLanes> batch;
    // Which lanes count: a run of consecutive transpositions (which the kernel sets up fastest)
    // may hold some that cannot come within the limit.
    std::array<bool, detail::passageLanes> wanted;
    wanted.fill(true);
    std::size_t count = 0;
    const auto flush = [&] {
        detail::stopIfRequested(cancel);
        std::array<PassageEnd, detail::passageLanes> ends;
        if (count == 1) {
            const detail::PassageCounts counts{&pattern.counts, &textCounts,
                                               boundOf(bounds, batch[0])};
            ends[0] = detail::passageEnds(pattern.masks, m, text.data(), n, batch[0],
                                          std::min(best.distance, limit), nullptr, &counts);
        } else {
            // Distances only, end 0 (see withEnd).
            std::array<int, detail::passageLanes> least;
            detail::passageLeastBatch(pattern.masks, m, text.data(), n, batch.data(), count, 0,
                                      nullptr, least.data());
            for (std::size_t l = 0; l < count; ++l) ends[l] = {least[l], 0};
        }
        for (std::size_t l = 0; l < count; ++l) {
            const PassageEnd found = ends[l];
            const int t = batch[l];
            if (!wanted[l] || found.distance > std::min(best.distance, limit)) continue;
            if (found.distance < best.distance || preferredTransposition(t, best.transposition))
                best = {found.distance, t, found.end};
        }
        count = 0;
    };
    // The end of a best found by a walk of several transpositions, by a walk of its own that
    // stops there. (Its distance is below m, which the empty passage of end 0 does not reach.)
    const auto withEnd = [&] {
        if (best.end == 0 && best.distance < static_cast<int>(m))
            best.end = detail::passageEnd(pattern.masks, m, text.data(), n, best.transposition,
                                          best.distance);
        return best;
    };
    // A run from the first candidate to the last in one walk, unless the candidates alone take
    // fewer registers of lanes (a register's columns cost more than the set-up that the run
    // saves).
    const std::size_t lanes = detail::passageRegister(m);
    const auto registers = [&](std::size_t transpositions) {
        return (transpositions + lanes - 1) / lanes;
    };
    if (!byBound && candidates.size() > 1 &&
        static_cast<std::size_t>(candidates.back() - candidates.front()) < batchSize &&
        registers(static_cast<std::size_t>(candidates.back() - candidates.front()) + 1) <=
            registers(candidates.size())) {
        // One walk over the run from the first candidate to the last.
        for (int t = candidates.front(); t <= candidates.back(); ++t) {
            wanted[count] = false;
            batch[count++] = t;
        }
        for (const int t : candidates)
            wanted[static_cast<std::size_t>(t - candidates.front())] = true;
        flush();
        return withEnd();
    }
    for (const int t : candidates) {
        // In the order by bound, the bounds only fall from here on. (The LCS itself costs a
        // good part of what the kernel costs for several transpositions at once, and turns too
        // few away to pay.)
        const long long lower = lowerBound(t);
        if (lower > std::min(best.distance, limit)) {
            if (byBound) break;
            continue;
        }
        if (lower == best.distance && !preferredTransposition(t, best.transposition)) continue;
        batch[count++] = t;
        if (count == batchSize) flush();
    }
    if (count > 0) flush();
    return withEnd();
}

std::size_t passageStart(std::span<const std::uint8_t> pattern, std::span<const std::uint8_t> text,
                         int t, std::size_t end, int distance) {
    // A passage of length L is at least L - m away, so the nearest ones ending at end are at
    // most m + distance long. The table of the reversed pattern against the text read backwards
    // from end, with a fixed start: its last row at column L is the distance of pattern + t to
    // text[end - L..end), so the first L reaching `distance` gives the latest start.
    const std::size_t m = pattern.size();
    const std::size_t longest = std::min(end, m + static_cast<std::size_t>(distance));
    std::vector<std::uint8_t> backwards(pattern.rbegin(), pattern.rend());
    const std::vector<unsigned char> A = padded(backwards);
    backwards.assign(text.rend() - static_cast<std::ptrdiff_t>(end),
                     text.rend() - static_cast<std::ptrdiff_t>(end - longest));
    const std::vector<unsigned char> B = padded(backwards);
    const int n = static_cast<int>(longest);
    std::vector<int> above(longest + 1), row(longest + 1);
    for (int j = 0; j <= n; ++j) above[j] = j;
    for (int i = 1; i <= static_cast<int>(m); ++i)
        nextRow(A.data(), i, B.data(), n, t, above, row, i);
    for (int length = 0; length <= n; ++length)
        if (above[length] == distance) return end - static_cast<std::size_t>(length);
    return end - longest;
}

}  // namespace tindel::detail
