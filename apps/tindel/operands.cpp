/*
 * Reads decimal operands, saturating instead of wrapping: 3000000000 becomes 2147483647.
 */
#include "operands.h"

#include <climits>
#include <cstdlib>

int parseOperand(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}
