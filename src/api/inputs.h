// The checks of the public functions' arguments and the buffers the internal algorithms take.
#pragma once

#include <string>
#include <vector>

#include "tindel/tindel.h"

namespace tindel {

// The longest sequence a public function takes: both lengths and the two frame positions
// summed stay within 32-bit signed integers.
constexpr std::size_t maxSequenceLength = 1073741822;

// "Method::dense" and so on; "Method(n)" for a value outside the enumeration.
std::string methodName(Method method);

// Throws std::invalid_argument("tindel::<function>: <method> is not offered (<offered>)").
[[noreturn]] void notOffered(const char* function, Method method, const char* offered);

// Throws std::invalid_argument naming function and the sequence called name when sequence
// holds more than maxSequenceLength symbols; reads only its size.
void checkLength(const char* function, const char* name, Sequence sequence);

// The sequence as a buffer of the internal algorithms: its symbols at positions 1..size, 0 at
// position 0 and after the last.
std::vector<unsigned char> padded(Sequence sequence);

// The size of a sequence that checkLength accepted, as the algorithms count it.
inline int length(Sequence sequence) { return static_cast<int>(sequence.size()); }

}  // namespace tindel
