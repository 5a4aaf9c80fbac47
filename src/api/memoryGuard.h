// The size guard of the public functions whose memory grows with the product of the lengths:
// before anything large is allocated, what the call will hold at its peak is estimated, and a
// call that the machine's memory cannot hold is refused.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "tindel/tindel.h"

namespace tindel::detail {

// What the refusal throws: a std::bad_alloc (so that the public functions' promise holds) whose
// what() says how much the call would need ("tindel::<function>: the call needs about N bytes
// of memory, the machine has M"); the Python module raises it as MemoryError.
class callTooLarge : public std::bad_alloc {
public:
    explicit callTooLarge(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Bytes that function (indelDistance, gapLimitedDistance, transpositionInvariantDistance,
// searchOccurrences) will hold at its peak with method on a and b: the table of the dense
// methods, the match lists and the tree of the sparse ones, the sequences' buffers. Reads the
// sequences' symbols (their counts give the lists' lengths) without changing them.
double peakBytes(const char* function, Method method, Sequence a, Sequence b);

// Throws callTooLarge when peakBytes exceeds the machine's physical memory (when it is known).
void requireMemory(const char* function, Method method, Sequence a, Sequence b);

}  // namespace tindel::detail
