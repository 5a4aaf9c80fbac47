// The memory that a run will need, checked before anything large is allocated.
#pragma once

#include <cstdint>
#include <stdexcept>

// Bytes that one allocation of `bytes` takes from the C library's allocator (glibc on 64-bit
// Linux): the request and an 8-byte header, rounded up to 16, at least 32. Small allocations,
// such as a node of the position index or a table row of a short B, take far more than they ask.
int64_t allocatedBytes(int64_t bytes);

// Bytes resident at the peak of a run on sequences A (m symbols) and B (n symbols), one per cent
// above what it counts: the program itself, every allocation that lives through the
// all-transpositions block (the sequence buffers, the position index, the match list of
// transposition 0, the 513 lists of all transpositions, the distance table, the mark arrays) and
// the largest of the scratch allocations made there one at a time (the tree of the largest list,
// the value array and trie of a trie sweep, an occurrence list). Counts huge pages where the
// memory asks for them and, where the kernel gives them to all memory (transparent huge pages
// "always"), one each for the two regions a run leaves partly touched. Reads A[1..m] and B[1..n].
int64_t peakMemoryEstimate(const unsigned char* A, const unsigned char* B, int m, int n);

// The least that peakMemoryEstimate can give for any m symbols of A and n symbols of B, from the
// lengths alone: a run that this already puts beyond the machine is refused before its files
// are read, or as soon as a pipe has delivered that many bytes.
int64_t leastPeakMemory(int64_t m, int64_t n);

// Thrown by checkMemory; what() is "the run needs about N bytes of memory, the machine has M".
struct runTooLarge : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws runTooLarge when needed exceeds the machine's physical memory (when that is known).
void checkMemory(int64_t needed);
