/*
 * Turns a path into text that stays on one line. escapePath goes through the bytes once: at a byte
 * of 0x80 or more it asks utf8Length whether a whole valid character starts there and copies it as
 * it is, and otherwise it escapes or copies one byte.
 */
#include "escape.h"

#include <cstddef>

namespace {

// The length of the valid UTF-8 sequence that starts at text[at], or 0 when there is none
// (overlong forms, surrogates and values above U+10FFFF are not valid).
std::size_t utf8Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the first continuation byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // Narrowing the second byte rejects what the lead byte alone would let through: e0 80 80
        // is an overlong NUL, and ed a0 80 would be the surrogate U+D800.
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // Checked before the continuation bytes are read, since a path may end in mid-character.
    if (at + length > text.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(at + i) < 0x80 || byte(at + i) > 0xbf) return 0;
    return length;
}

}  // namespace

std::string escapePath(std::string_view path) {
    static const char hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(path.size());
    for (std::size_t at = 0; at < path.size();) {
        const unsigned char c = static_cast<unsigned char>(path[at]);
        if (c >= 0x80) {
            const std::size_t length = utf8Length(path, at);
            if (length > 0) {
                escaped.append(path.substr(at, length));
                at += length;
                continue;
            }
        }
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c < 0x20 || c == 0x7f || c >= 0x80) {
            // A byte of 0x80 or more gets here when no valid sequence starts at it; the scan then
            // resumes at the very next byte.
            escaped += "\\x";
            escaped += hex[c >> 4];
            escaped += hex[c & 0xf];
        } else {
            escaped += static_cast<char>(c);
        }
        ++at;
    }
    return escaped;
}
