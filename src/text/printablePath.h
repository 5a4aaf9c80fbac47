// Paths as they appear in messages.
#pragma once

#include <string>

namespace tindel::detail {

// The path with every byte that a terminal would not show as a character written as an escape,
// so that a message naming it stays one line and cannot steer the terminal: \a \b \t \n \v \f \r
// for those control bytes, \\ for the backslash, \xNN (two lower-case hex digits) for any other
// control byte, DEL, a C1 control and a byte that is not part of well-formed UTF-8. Printable
// ASCII and well-formed UTF-8 characters from U+00A0 on stay as they are.
std::string printablePath(const char* path);

}  // namespace tindel::detail
