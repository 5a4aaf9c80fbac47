// The free-start table of the dense search of a pattern under one transposition against a text,
// row by row: the least distance of pattern + t to a substring of the text ending at each end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <tindel/tindel.h>

namespace tindel {

// A sequence as the dense tables read it: position 0 and position size + 1 hold 0, the symbols
// lie at 1..size.
std::vector<unsigned char> padded(Sequence sequence);

// The least distance over the ends and the earliest end that reaches it (1-based).
struct LocalBest {
    int distance;
    std::size_t end;
};

// Fills the free-start table (row 0 all 0, so a passage may start anywhere at no cost) of
// A[1..m] + t against B[1..n], both padded, keeping two rows only, and returns the least value of
// its last row over the ends 1..n with the earliest end reaching it; {m, 0} when n is 0. Stops as
// soon as no end can come within cutoff (the row minima never fall), returning a distance above
// cutoff (not the least) and end 0. When marks is given (n bytes), sets marks[j - 1] to 1 for
// each end j at distance cutoff or less, and leaves the other bytes as they are. Reads the
// sequences only.
LocalBest localSearch(const unsigned char* A, int m, const unsigned char* B, int n, int t,
                      int cutoff, std::uint8_t* marks);

}  // namespace tindel
