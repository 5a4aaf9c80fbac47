// The checks of the public functions' arguments and the buffers the internal algorithms take.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "structures/sequenceLength.h"
#include "tindel/tindel.h"

namespace tindel::detail {

// Throws std::invalid_argument("tindel::<function>: Method::<name> is not offered (<offered>)"),
// the methods named as methodName names them; Method(<n>) for a value outside the enumeration.
[[noreturn]] void notOffered(const char* function, Method method,
                             std::initializer_list<Method> offered);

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
