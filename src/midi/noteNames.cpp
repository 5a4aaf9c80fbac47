/*
 * Turns typed text into MIDI pitch bytes, token by token from left to right. Each token is tried
 * first as a plain number, then as a letter, accidental and octave. The helpers report failure as
 * an empty optional, and parseNotes turns that into a NoteError quoting the token, so a bad token
 * discards the notes before it.
 */
#include "midi/noteNames.h"

#include <optional>
#include <string>

#include "text/printablePath.h"

namespace tindel::detail {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == ','; }

// Whole decimal digits (with an optional leading minus when negative is allowed), or nothing.
std::optional<int> wholeNumber(std::string_view digits, bool negative) {
    bool minus = false;
    if (negative && !digits.empty() && digits.front() == '-') {
        minus = true;
        digits.remove_prefix(1);
    }
    // A lone minus is empty by now and fails here. Three digits keep value at 999 or less.
    if (digits.empty() || digits.size() > 3) return std::nullopt;
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return minus ? -value : value;
}

// The MIDI number of one token, or nothing when it is neither a name nor a number in 0..127.
std::optional<int> noteNumber(std::string_view token) {
    if (const std::optional<int> number = wholeNumber(token, false))
        return *number <= 127 ? number : std::nullopt;
    // Semitones above C of each letter A..G.
    static constexpr int fromC[7] = {9, 11, 0, 2, 4, 5, 7};
    // Setting bit 0x20 lower-cases a letter. The token must not be empty, which parseNotes
    // ensures.
    const char letter = static_cast<char>(token.front() | 0x20);
    if (letter < 'a' || letter > 'g') return std::nullopt;
    int pitch = fromC[letter - 'a'];
    token.remove_prefix(1);
    // The note letter is already gone, so "bb5" reads as B flat: 11 - 1 + 72 = 82.
    if (!token.empty() && (token.front() == '#' || token.front() == 'b')) {
        pitch += token.front() == '#' ? 1 : -1;
        token.remove_prefix(1);
    }
    const std::optional<int> octave = wholeNumber(token, true);
    if (!octave) return std::nullopt;
    // The range is tested after the accidental: B#3 gives 12 + 48 = 60, while G#9 gives 128 and is
    // refused.
    pitch += (*octave + 1) * 12;
    if (pitch < 0 || pitch > 127) return std::nullopt;
    return pitch;
}

}  // namespace

std::vector<std::uint8_t> parseNotes(std::string_view text) {
    std::vector<std::uint8_t> melody;
    std::size_t at = 0;
    while (at < text.size()) {
        if (isSeparator(text[at])) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !isSeparator(text[end])) ++end;
        const std::string_view token = text.substr(at, end - at);
        const std::optional<int> pitch = noteNumber(token);
        if (!pitch) {
            throw NoteError("'" + printablePath(std::string(token).c_str()) +
                            "' is not a note: write a letter A to G, an optional # or b and an "
                            "octave (C4 = 60), or a MIDI number 0 to 127");
        }
        melody.push_back(static_cast<std::uint8_t>(*pitch));
        at = end;
    }
    if (melody.empty()) throw NoteError("no notes given");
    return melody;
}

}  // namespace tindel::detail
