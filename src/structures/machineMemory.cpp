/*
 * Multiplies the page count by the page size from sysconf, in 64 bits even where long has 32.
 */
#include "structures/machineMemory.h"

#include <unistd.h>

namespace tindel::detail {

std::int64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::int64_t>(pages) * pageSize;
}

}  // namespace tindel::detail
