#include "text/printablePath.h"

#include <cstddef>

namespace tindel::detail {

namespace {

// Length of the well-formed UTF-8 sequence at s for a character of U+00A0 or above (no
// overlong form, no surrogate, nothing past U+10FFFF), or 0 when s does not start one.
std::size_t characterLength(const unsigned char* s) {
    const unsigned char lead = s[0];
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;  // range of the byte after the lead
    if (lead == 0xc2) {
        length = 2;
        low = 0xa0;  // U+0080..U+009F are the C1 controls
    } else if (lead >= 0xc3 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    if (s[1] < low || s[1] > high) return 0;
    // A string's terminating 0 is no continuation byte, so these reads stop at it.
    for (std::size_t i = 2; i < length; ++i)
        if (s[i] < 0x80 || s[i] > 0xbf) return 0;
    return length;
}

}  // namespace

std::string printablePath(const char* path) {
    static const char named[] = "abtnvfr";  // escapes of the bytes 7 to 13
    static const char hex[] = "0123456789abcdef";
    const unsigned char* s = reinterpret_cast<const unsigned char*>(path);
    std::string text;
    while (*s != 0) {
        const unsigned char c = *s;
        const std::size_t character = c >= 0x80 ? characterLength(s) : 0;
        if (character > 0) {
            text.append(reinterpret_cast<const char*>(s), character);
            s += character;
            continue;
        }
        if (c == '\\') {
            text += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            text += static_cast<char>(c);
        } else if (c >= 7 && c <= 13) {
            text += '\\';
            text += named[c - 7];
        } else {
            text += "\\x";
            text += hex[c >> 4];
            text += hex[c & 15];
        }
        ++s;
    }
    return text;
}

}  // namespace tindel::detail
