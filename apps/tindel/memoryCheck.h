// The memory that a run will need, checked before anything large is allocated.
#pragma once

#include <cstdint>

// Bytes that the run on sequences A (m symbols) and B (n symbols) holds at its peak, during the
// all-transpositions block: the match list of transposition 0, the 513 lists of all
// transpositions, the distance table, the position index, the mark arrays, an occurrence list
// and the largest scratch of one sweep.
int64_t peakMemoryEstimate(const unsigned char* A, const unsigned char* B, int m, int n);

// Physical memory of the machine in bytes, or 0 when the system does not tell.
int64_t physicalMemory();
