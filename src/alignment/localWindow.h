// The substring of a text nearest to a pattern under one transposition and under the best one:
// the free-start, free-end indel table of the dense search, kept one column at a time.
// Positions are 0-based.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tindel {

// text[start..end) and its indel distance to the pattern + t.
struct localWindow {
    int distance;
    std::size_t start;
    std::size_t end;
};

// The least indel distance between pattern[0..m) + t and any substring of text[0..n) (the empty
// one included), with that substring: the earliest end among the least distances, and at that
// end the latest start (the shortest substring). Both sequences only read; memory
// proportional to m, time to m * n.
localWindow nearestWindow(const std::uint8_t* pattern, std::size_t m, const std::uint8_t* text,
                          std::size_t n, int t);

// The nearest window over every transposition, and its t.
struct localMatch {
    localWindow window;
    int transposition;
};

// The nearest window of text[0..n) to pattern[0..m) + t over all t: the least distance; among the
// transpositions that reach it the least |t|, the lower on a tie; under that t the window of
// nearestWindow. When no t comes nearer than the empty window (distance m), t is 0. Both
// sequences only read.
localMatch nearestWindowOverTranspositions(const std::uint8_t* pattern, std::size_t m,
                                           const std::uint8_t* text, std::size_t n);

}  // namespace tindel
