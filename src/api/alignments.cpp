// The public alignments over the alignment floor; the global one takes its transposition from
// transpositionInvariantDistance, so that the two always agree.
#include "tindel/tindel.h"

#include "alignment/lcsPairs.h"
#include "alignment/localWindow.h"
#include "api/inputs.h"

namespace tindel {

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
    const localMatch nearest =
        nearestWindowOverTranspositions(pattern.data(), pattern.size(), text.data(), text.size());
    const localWindow& window = nearest.window;
    Alignment result = align(pattern, text.subspan(window.start, window.end - window.start),
                             nearest.transposition);
    for (auto& pair : result.pairs) pair.second += window.start;
    return result;
}

}  // namespace tindel
