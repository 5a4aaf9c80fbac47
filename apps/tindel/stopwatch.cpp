#include "stopwatch.h"

#include <unistd.h>

#include <cstdint>

namespace {

int tickRate() {
    const long ticks = sysconf(_SC_CLK_TCK);
    return ticks > 0 && ticks <= 1000000 ? static_cast<int>(ticks) : 100;
}

}  // namespace

struct tms start;
int hz = tickRate();

int startclock() {
    times(&start);
    return 0;
}

int stopclock() {
    struct tms now;
    times(&now);
    // A tick count times 1000 passes 32 bits after a few weeks of CPU time at 100 Hz.
    const int64_t ticks = static_cast<int64_t>(now.tms_utime) - static_cast<int64_t>(start.tms_utime);
    return static_cast<int>(ticks * 1000 / hz);
}
