// The stopwatch that times every computation of a run, in user CPU time.
#pragma once

#include <sys/times.h>

// Process times at the latest startclock().
extern struct tms start;

// Clock ticks per second, read once at start-up (100 if the system reports none).
extern int hz;

// Starts a timed interval by storing the current process times in start. Returns 0.
int startclock();

// User CPU time of the process since the latest startclock(), in whole milliseconds.
int stopclock();
