// The local measure: the passage of a text nearest to a pattern in any key, the least indel
// distance between the pattern under its best transposition and any substring of the text. Its
// distance, transposition and end serve the ranking, its start the local alignment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "distance/bitParallel.h"
#include "distance/passageBits.h"
#include "distance/shapeBound.h"

namespace tindel::detail {

// What the search needs of a pattern, computed once for many texts: the pattern itself (not
// owned; it must outlive this), its symbol counts, and listed (the bounds' side of the
// pattern), its bit-vector match masks and its shapes.
struct PreparedPattern {
    std::span<const std::uint8_t> sequence;
    symbolCounts counts;
    symbolList symbols;
    bitMasks masks;
    ShapeCounts shapes;
};
PreparedPattern preparePattern(std::span<const std::uint8_t> pattern);

// The nearest passage over every transposition: its distance, its t and its end (1-based, the
// position after its last symbol).
struct NearestPassage {
    int distance;
    int transposition;
    std::size_t end;
};

// The least distance between pattern + t and any substring of text (the empty one included,
// at distance m), over all t; among the transpositions reaching it the least |t|, the lower on a
// tie; under that t the earliest end (passageEnds, the bit-parallel kernel). When nothing comes
// nearer than the empty passage, t and end are 0. With prune, a text whose shapes (distance/shapeBound.h) show that no
// passage comes within cutoff is passed over at once, and transpositions whose symbol histograms
// show they cannot reach min(best so far, cutoff) are skipped, so the
// result is exact only when its distance is at most cutoff; without prune, it is always exact.
// Reads its inputs only.
// Stops with detail::Cancelled, between two batches of transpositions, once cancel is
// requested.
NearestPassage nearestPassage(const PreparedPattern& pattern, std::span<const std::uint8_t> text,
                              bool prune, int cutoff, const detail::Cancel& cancel = {});

// The latest start s (0-based) with indel distance exactly `distance` between pattern + t and
// text[s..end), where `distance` is the least over all substrings of text (nearestPassage): the
// shortest of the nearest passages ending at end. Time proportional to m * (m + distance).
std::size_t passageStart(std::span<const std::uint8_t> pattern, std::span<const std::uint8_t> text,
                         int t, std::size_t end, int distance);

}  // namespace tindel::detail
