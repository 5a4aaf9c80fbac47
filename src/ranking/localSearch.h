// The free-start indel table of a pattern under one transposition against a text: the least
// distance of pattern + t to a substring of the text ending at each position.
#pragma once

#include <cstddef>
#include <cstdint>

#include <tindel/tindel.h>

namespace tindel {

// The least distance over the end positions and the earliest end that reaches it (1-based).
struct LocalBest {
    int distance;
    std::size_t end;
};

// Fills the table row by row (row 0 all 0, so a substring may start anywhere at no cost) for
// pattern + t against text and returns the least value of its last row over the ends 1..n and
// the earliest end reaching it; for an empty text {|pattern|, 0}. Stops as soon as no end can
// come within cutoff (the row minima never fall), returning a distance above cutoff (not the least) and end 0.
// When marks is given (text.size() bytes), sets marks[j - 1] to 1 for each end j whose
// distance is at most cutoff, and leaves the other bytes as they are. Reads the sequences only.
LocalBest localSearch(Sequence pattern, Sequence text, int t, int cutoff, std::uint8_t* marks);

}  // namespace tindel
