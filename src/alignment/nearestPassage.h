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

namespace tindel::detail {

// What the search needs of a pattern, computed once for many texts: the pattern itself (not
// owned; it must outlive this), its symbol counts, its bit-vector match masks, and its padded
// copy for the dense tables.
struct PreparedPattern {
    std::span<const std::uint8_t> sequence;
    symbolCounts counts;
    bitMasks masks;
    std::vector<unsigned char> padded;
};
PreparedPattern preparePattern(std::span<const std::uint8_t> pattern);

using detail::PassageEnd;

// The dense reference of passageEnds (distance/passageBits.h), for the tests: fills the free-start table (row 0 all 0, so a passage may start anywhere at no cost) of
// A[1..m] + t against B[1..n], both padded, keeping two rows only, and returns the least value of
// its last row over the ends 1..n with the earliest end reaching it; {m, 0} when n is 0. Stops as
// soon as no end can come within cutoff (the row minima never fall), returning a distance above
// cutoff (not the least) and end 0. When marks is given (n bytes), sets marks[j - 1] to 1 for
// each end j at distance cutoff or less, and leaves the other bytes as they are. Reads the
// sequences only.
PassageEnd nearestEnd(const unsigned char* A, int m, const unsigned char* B, int n, int t,
                      int cutoff, std::uint8_t* marks);

// The nearest passage over every transposition: its distance, its t and its end (1-based, the
// position after its last symbol).
struct NearestPassage {
    int distance;
    int transposition;
    std::size_t end;
};

// The least distance between pattern + t and any substring of text (the empty one included,
// at distance m), over all t; among the transpositions reaching it the least |t|, the lower on a
// tie; under that t the earliest end (passageEnds, the bit-parallel kernel). When nothing comes nearer than the empty
// passage, t and end are 0. With prune, transpositions whose symbol histograms show they cannot
// reach min(best so far, cutoff) are skipped, so the
// result is exact only when its distance is at most cutoff; without prune, it is always exact.
// Reads its inputs only.
NearestPassage nearestPassage(const PreparedPattern& pattern, std::span<const std::uint8_t> text,
                              bool prune, int cutoff);

// The latest start s (0-based) with indel distance exactly `distance` between pattern + t and
// text[s..end), where `distance` is the least over all substrings of text (nearestPassage): the
// shortest of the nearest passages ending at end. Time proportional to m * (m + distance).
std::size_t passageStart(std::span<const std::uint8_t> pattern, std::span<const std::uint8_t> text,
                         int t, std::size_t end, int distance);

}  // namespace tindel::detail
