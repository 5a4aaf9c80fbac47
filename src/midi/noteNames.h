// Melodies typed as text: note names (E4, F#3, Bb5; C4 = 60) or MIDI note numbers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace tindel::detail {

// A token of typed notes that is neither a note name nor a MIDI number; what() is one line
// naming the token.
struct NoteError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// The pitch bytes of text: tokens separated by blanks or commas, each a MIDI note number 0 to
// 127, or a letter A to G (either case), an optional # or b, and an octave from -1 (C4 = 60,
// so C-1 = 0 and G9 = 127). Throws NoteError for the first token that is neither, or one
// outside 0..127, and for a text without any note.
std::vector<std::uint8_t> parseNotes(std::string_view text);

}  // namespace tindel::detail
