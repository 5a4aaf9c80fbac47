// Alignments of two melodies: which notes match under which transposition. These declarations
// move into include/tindel/tindel.h once that header exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tindel {

using Sequence = std::span<const std::uint8_t>;

// An optimal alignment: the matched positions (0-based, strictly increasing in both sequences),
// each pair matching under the transposition (a[p] + transposition == b[j]), and its distance.
struct Alignment {
    int distance;
    int transposition;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

// A longest common subsequence of a + t and b, for the transposition t of
// transpositionInvariantDistance (the least |t| among the best, the lower on a tie; 0 when a side
// is empty or nothing matches); distance == |a| + |b| - 2 * pairs.size(). Memory linear in
// |a| + |b|.
Alignment align(Sequence a, Sequence b);

// As above for the given transposition; any int is accepted (far ones match nothing).
Alignment align(Sequence a, Sequence b, int transposition);

// The local measure: the least indel distance between pattern + t and any substring of text
// (the empty one included), over every t. Among the transpositions that reach it the least |t|,
// the lower on a tie; under that t the earliest end of the substring, then the shortest one. The
// pairs align the pattern with that substring (their text positions lie inside it), and
// distance == |pattern| + (substring length) - 2 * pairs.size(). An empty pattern gives
// distance 0, an empty text |pattern|; both with transposition 0 and no pairs.
Alignment alignLocal(Sequence pattern, Sequence text);

}  // namespace tindel
