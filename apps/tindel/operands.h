// The numeric operands of the command line.
#pragma once

// Parses text as strtol does with base 10 (leading white space, an optional sign, digits up to
// the first non-digit; no digits gives 0) and clamps the value to the 32-bit signed range.
int parseOperand(const char* text);
