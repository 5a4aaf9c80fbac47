#include "alignment/alignment.h"

#include <cstdlib>

#include "alignment/lcsPairs.h"
#include "alignment/localWindow.h"
#include "distance/bitParallel.h"

namespace tindel {

Alignment align(Sequence a, Sequence b, int transposition) {
    Alignment result{0, transposition, lcsPairs(a.data(), a.size(), b.data(), b.size(), transposition)};
    result.distance = static_cast<int>(a.size() + b.size() - 2 * result.pairs.size());
    return result;
}

Alignment align(Sequence a, Sequence b) {
    const bestTransposition best = bitParallelBest(a.data(), a.size(), b.data(), b.size());
    return align(a, b, best.transposition);
}

Alignment alignLocal(Sequence pattern, Sequence text) {
    const std::size_t m = pattern.size();
    const symbolCounts patternCounts = countSymbols(pattern.data(), m);
    const symbolCounts textCounts = countSymbols(text.data(), text.size());
    const transpositionBounds bounds = histogramBounds(patternCounts, textCounts);
    // Every t is at most m from the empty substring; t = 0 comes first, so it is kept when no
    // transposition does better. The rest in the order of the tie rule (0, -1, 1, -2, 2, ...),
    // each taken only when strictly nearer. A window's distance is at least m minus the
    // histogram bound of its t, which skips most transpositions without a table.
    localWindow best{static_cast<int>(m), 0, 0};
    int bestT = 0;
    for (int step = 0; step <= 2 * 255; ++step) {
        const int t = step % 2 == 1 ? -(step + 1) / 2 : step / 2;
        const std::size_t bound = bounds[t + 255];
        if (static_cast<long long>(m) - static_cast<long long>(bound) >= best.distance) continue;
        const localWindow window = nearestWindow(pattern.data(), m, text.data(), text.size(), t);
        if (window.distance < best.distance) {
            best = window;
            bestT = t;
        }
    }
    const Sequence stretch = text.subspan(best.start, best.end - best.start);
    Alignment result = align(pattern, stretch, bestT);
    for (auto& pair : result.pairs) pair.second += best.start;
    return result;
}

}  // namespace tindel
