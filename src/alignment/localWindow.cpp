#include "alignment/localWindow.h"

#include <vector>

#include "distance/bitParallel.h"

namespace tindel {

localWindow nearestWindow(const std::uint8_t* pattern, std::size_t m, const std::uint8_t* text,
                          std::size_t n, int t) {
    // distance[i]: least indel distance of pattern[0..i) + t to a substring ending at the current
    // end j; start[i]: the latest start that reaches it. Column j = 0 holds the empty substring.
    std::vector<int> distance(m + 1);
    std::vector<std::size_t> start(m + 1, 0);
    for (std::size_t i = 0; i <= m; ++i) distance[i] = static_cast<int>(i);
    localWindow best{static_cast<int>(m), 0, 0};
    for (std::size_t j = 1; j <= n; ++j) {
        const int symbol = static_cast<int>(text[j - 1]) - t;
        int diagonal = distance[0];
        std::size_t diagonalStart = start[0];
        distance[0] = 0;  // the empty substring starting at j
        start[0] = j;
        for (std::size_t i = 1; i <= m; ++i) {
            const int left = distance[i];
            const std::size_t leftStart = start[i];
            int value = left + 1;
            std::size_t from = leftStart;
            if (distance[i - 1] + 1 < value ||
                (distance[i - 1] + 1 == value && start[i - 1] > from)) {
                value = distance[i - 1] + 1;
                from = start[i - 1];
            }
            if (static_cast<int>(pattern[i - 1]) == symbol &&
                (diagonal < value || (diagonal == value && diagonalStart > from))) {
                value = diagonal;
                from = diagonalStart;
            }
            diagonal = left;
            diagonalStart = leftStart;
            distance[i] = value;
            start[i] = from;
        }
        if (distance[m] < best.distance) best = {distance[m], start[m], j};
    }
    return best;
}

localMatch nearestWindowOverTranspositions(const std::uint8_t* pattern, std::size_t m,
                                           const std::uint8_t* text, std::size_t n) {
    const transpositionBounds bounds =
        histogramBounds(countSymbols(pattern, m), countSymbols(text, n));
    // Every t is at most m from the empty window; t = 0 comes first, so it is kept when no
    // transposition does better. The rest in the order of the tie rule (0, -1, 1, -2, 2, ...),
    // each taken only when strictly nearer. A window's distance is at least m minus the
    // histogram bound of its t, which skips most transpositions without a table.
    localMatch best{{static_cast<int>(m), 0, 0}, 0};
    for (int step = 0; step <= 2 * 255; ++step) {
        const int t = step % 2 == 1 ? -(step + 1) / 2 : step / 2;
        const long long lowest = static_cast<long long>(m) - static_cast<long long>(bounds[t + 255]);
        if (lowest >= best.window.distance) continue;
        const localWindow window = nearestWindow(pattern, m, text, n, t);
        if (window.distance < best.window.distance) best = {window, t};
    }
    return best;
}

}  // namespace tindel
