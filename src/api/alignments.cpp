// The public alignments over the alignment floor; the global one takes its transposition from
// transpositionInvariantDistance, so that the two always agree.
#include "tindel/tindel.h"

#include <climits>

#include "alignment/lcsPairs.h"
#include "alignment/nearestPassage.h"
#include "api/cancellable.h"
#include "api/inputs.h"
#include "distance/bitParallel.h"

namespace tindel {

using namespace detail;

Alignment detail::align(Sequence a, Sequence b, std::optional<int> transposition,
                        const Cancel& cancel) {
    checkLength("align", "a", a);
    checkLength("align", "b", b);
    // The transposition of transpositionInvariantDistance (bitParallel), so that the two agree.
    const int t = transposition ? *transposition
                                : bitParallelBest(a.data(), a.size(), b.data(), b.size(), 0, cancel)
                                      .transposition;
    Alignment result{0, t, lcsPairs(a.data(), a.size(), b.data(), b.size(), t, cancel)};
    result.distance = static_cast<int>(a.size() + b.size() - 2 * result.pairs.size());
    return result;
}

Alignment detail::alignLocal(Sequence pattern, Sequence text, const Cancel& cancel) {
    checkLength("alignLocal", "pattern", pattern);
    checkLength("alignLocal", "text", text);
    // The passage of the local measure, exactly as the ranking scores it; then its start.
    const NearestPassage nearest =
        nearestPassage(preparePattern(pattern), text, true, INT_MAX, cancel);
    const std::size_t start =
        nearest.end == 0
            ? 0
            : passageStart(pattern, text, nearest.transposition, nearest.end, nearest.distance);
    Alignment result = detail::align(pattern, text.subspan(start, nearest.end - start),
                                     nearest.transposition, cancel);
    for (auto& pair : result.pairs) pair.second += start;
    return result;
}

Alignment align(Sequence a, Sequence b, int transposition) {
    return detail::align(a, b, transposition, {});
}

Alignment align(Sequence a, Sequence b) { return detail::align(a, b, std::nullopt, {}); }

Alignment alignLocal(Sequence pattern, Sequence text) { return detail::alignLocal(pattern, text, {}); }

}  // namespace tindel
