// The distance table that the dense computations use as scratch.
#pragma once

#include <cstddef>
#include <memory>

namespace tindel::detail {

// rows x columns ints without initial values, in one block, reached through the row pointers
// of rows() the way processDP, processDPAlpha and searchDP take their table D. The table owns
// its memory and releases it when it goes; it can be moved, not copied.
class distanceTable {
public:
    // Throws std::bad_alloc when the memory cannot be had, also when rows * columns ints
    // exceed the address space.
    distanceTable(int rows, int columns);

    // Row r starts at rows()[r], for 0 <= r < the rows given.
    int** rows() { return rowStarts.get(); }

private:
    std::unique_ptr<int[]> cells;
    std::unique_ptr<int*[]> rowStarts;
};

}  // namespace tindel::detail
