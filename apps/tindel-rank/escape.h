// Paths made safe for one line of a message or of a table.
#pragma once

#include <string>
#include <string_view>

// The path with each control byte written as an escape (\n, \t, \r, or \xNN such as \x1b),
// each backslash as \\, and each byte that is not part of valid UTF-8 as \xNN; other
// characters, UTF-8 ones included, as they are. Distinct paths give distinct results.
std::string escapePath(std::string_view path);
