#include "structures/distanceTable.h"

#include <cstdint>
#include <new>

namespace tindel::detail {

distanceTable::distanceTable(int rows, int columns) {
    const size_t height = rows > 0 ? static_cast<size_t>(rows) : 0;
    const size_t width = columns > 0 ? static_cast<size_t>(columns) : 0;
    if (width != 0 && height > SIZE_MAX / sizeof(int) / width) throw std::bad_alloc();
    // Without initial values, like new int[]: every computation writes a cell before reading it.
    cells.reset(new int[height * width]);
    rowStarts.reset(new int*[height]);
    for (size_t r = 0; r < height; ++r) rowStarts[r] = cells.get() + r * width;
}

}  // namespace tindel::detail
