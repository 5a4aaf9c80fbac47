// An alignment drawn as two piano-roll strips in SVG: the query above, shifted by the
// transposition onto the item's pitches, the item below; note index across, pitch up, with a
// pitch axis of note names; matched notes coloured and joined by one line per pair, unmatched
// notes in a strong colour of their own.
#pragma once

#include <cstddef>
#include <string>

#include "tindel/tindel.h"

namespace tindel::detail {

// The item's notes that a drawing shows, first to last (0-based, last excluded): every note of a
// global alignment; for a local one with pairs, the nearest passage with up to
// localContext notes of the item on each side, and the notes under the query.
struct DrawnNotes {
    std::size_t first = 0, last = 0;
};
constexpr std::size_t localContext = 16;
DrawnNotes drawnItemNotes(Sequence query, Sequence item, const Alignment& alignment, bool local);

// The narrowest a note is drawn, in pixels.
constexpr int minNoteWidth = 8;

// The name of a MIDI note number: "C4" for 60, "F#3" for 54 (sharps), "C-1" for 0.
std::string noteName(int pitch);

// One self-contained <svg> element (no script, no external font or style) drawing query and item
// with the pairs of alignment, its transposition and distance written above, a pitch axis at the
// left of each strip (a tick per semitone, every C named, C4 = 60, every E and G, or every
// natural note, named where there is room) and the item's note numbers below it. With local, the item is drawn from
// drawnItemNotes at the query's scale, and its nearest passage (first to last matched note) is
// shaded, the notes around it drawn as context. Notes are <rect class="note ...">, joining lines <line class="pair">, one per pair.
// Each note is at least minNoteWidth pixels wide, so that a long melody makes a wide drawing
// (its page scrolls); up to 150 notes fill at most 1,280 pixels. Colours stay apart for
// colour-blind readers. Throws std::invalid_argument for a transposition outside -255..255 or a
// pair outside the sequences.
std::string alignmentSvg(Sequence query, Sequence item, const Alignment& alignment, bool local);

// The drawing's colours (#rrggbb), for a key beside it.
struct AlignmentColours {
    const char* matched;    // matched notes
    const char* pair;       // the lines joining them
    const char* stretch;    // the matching stretch of a local alignment
    const char* unmatched;  // unmatched notes
    const char* context;    // the item's notes around a local passage
};
extern const AlignmentColours alignmentColours;

}  // namespace tindel::detail
