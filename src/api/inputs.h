// The checks of the public functions' arguments and the buffers the internal algorithms take.
#pragma once

#include <string>
#include <vector>

#include "tindel/tindel.h"

namespace tindel::detail {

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

// Throws notOffered unless method is dense or sparse.
void requireDenseOrSparse(const char* function, Method method);

// The two sequences of a call as the internal algorithms take them: the lengths m and n, and
// buffers A and B with the symbols at positions 1..m (1..n), 0 at position 0 and after the last.
struct callInputs {
    int m, n;
    std::vector<unsigned char> A, B;
};

// Checks both sequences' lengths (checkLength, with their names in the message) and copies them
// into buffers.
callInputs inputsOf(const char* function, const char* nameA, Sequence a, const char* nameB,
                    Sequence b);

}  // namespace tindel::detail
