// The machine's memory, against which the size guards of tindel and of the library's calls
// weigh what a run or a call will hold.
#pragma once

#include <cstdint>

namespace tindel::detail {

// Physical memory of the machine in bytes, or 0 when the system does not tell.
std::int64_t physicalMemory();

}  // namespace tindel::detail
