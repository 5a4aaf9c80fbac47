// The public alignments over the alignment floor; the global one takes its transposition from
// transpositionInvariantDistance, so that the two always agree.
#include "tindel/tindel.h"

#include <climits>

#include "alignment/lcsPairs.h"
#include "alignment/nearestPassage.h"
#include "api/inputs.h"

namespace tindel {

using namespace detail;

Alignment align(Sequence a, Sequence b, int transposition) {
    checkLength("align", "a", a);
    checkLength("align", "b", b);
    Alignment result{0, transposition,
                     lcsPairs(a.data(), a.size(), b.data(), b.size(), transposition)};
    result.distance = static_cast<int>(a.size() + b.size() - 2 * result.pairs.size());
    return result;
}

Alignment align(Sequence a, Sequence b) {
    checkLength("align", "a", a);
    checkLength("align", "b", b);
    return align(a, b, transpositionInvariantDistance(a, b).transposition);
}

Alignment alignLocal(Sequence pattern, Sequence text) {
    checkLength("alignLocal", "pattern", pattern);
    checkLength("alignLocal", "text", text);
    // The passage of the local measure, exactly as the ranking scores it; then its start.
    const NearestPassage nearest = nearestPassage(preparePattern(pattern), text, true, INT_MAX);
    const std::size_t start =
        nearest.end == 0
            ? 0
            : passageStart(pattern, text, nearest.transposition, nearest.end, nearest.distance);
    Alignment result =
        align(pattern, text.subspan(start, nearest.end - start), nearest.transposition);
    for (auto& pair : result.pairs) pair.second += start;
    return result;
}

}  // namespace tindel
