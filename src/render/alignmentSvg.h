// An alignment drawn as two piano-roll strips in SVG: the query above, shifted by the
// transposition onto the item's pitches, the item below; note index across, pitch up; matched
// notes coloured and joined by one line per pair, unmatched notes grey.
#pragma once

#include <string>

#include "tindel/tindel.h"

namespace tindel::detail {

// One self-contained <svg> element (no script, no external font or style) drawing query and item
// with the pairs of alignment, its transposition and distance written above. With local, the
// stretch of the item between the first and the last matched note is marked as the matching
// one. Notes are <rect class="note ...">, joining lines <line class="pair">, one per pair.
// Colours stay apart for colour-blind readers (blue, orange and sky blue against grey). Up to
// 600 notes the drawing is at most 1,280 pixels wide; longer melodies make it wider. Throws
// std::invalid_argument for a transposition outside -255..255 or a pair outside the sequences.
std::string alignmentSvg(Sequence query, Sequence item, const Alignment& alignment, bool local);

// The drawing's colours (#rrggbb), for a key beside it.
struct AlignmentColours {
    const char* matched;    // matched notes
    const char* pair;       // the lines joining them
    const char* stretch;    // the matching stretch of a local alignment
    const char* unmatched;  // unmatched notes
};
extern const AlignmentColours alignmentColours;

}  // namespace tindel::detail
