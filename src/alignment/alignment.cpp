/*
 * Picks the transposition, and for the local measure the window of text, with the distance kernels
 * first, then recovers matched pairs for that one choice through the align that takes a
 * transposition.
 */
#include "alignment/alignment.h"

#include "alignment/lcsPairs.h"
#include "alignment/localWindow.h"
#include "distance/bitParallel.h"

namespace tindel {

Alignment align(Sequence a, Sequence b, int transposition) {
    Alignment result{0, transposition, lcsPairs(a.data(), a.size(), b.data(), b.size(), transposition)};
    // Each pair accounts for one symbol on both sides, the rest are indels: sizes 5 and 4 with 3
    // pairs give 9 - 6 = 3.
    result.distance = static_cast<int>(a.size() + b.size() - 2 * result.pairs.size());
    return result;
}

Alignment align(Sequence a, Sequence b) {
    const bestTransposition best = bitParallelBest(a.data(), a.size(), b.data(), b.size());
    return align(a, b, best.transposition);
}

Alignment alignLocal(Sequence pattern, Sequence text) {
    const localMatch nearest =
        nearestWindowOverTranspositions(pattern.data(), pattern.size(), text.data(), text.size());
    const localWindow& window = nearest.window;
    Alignment result = align(pattern, text.subspan(window.start, window.end - window.start),
                             nearest.transposition);
    // align counted from the window's start, so with window.start 10 the pair (2, 3) becomes (2,
    // 13) in text.
    for (auto& pair : result.pairs) pair.second += window.start;
    return result;
}

}  // namespace tindel
