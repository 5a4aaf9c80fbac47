// Notes typed as text: every name and number of the MIDI range reads back as its pitch, and a
// token outside it is named in the error, escaped so that the message stays one line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "midi/noteNames.h"

namespace {

using tindel::detail::NoteError;
using tindel::detail::parseNotes;

// The name of pitch with a sharp or a flat for the black keys, octave (pitch / 12) - 1.
std::string nameOf(int pitch, bool flat) {
    static const char* const sharps[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                           "F#", "G",  "G#", "A",  "A#", "B"};
    static const char* const flats[12] = {"C",  "Db", "D",  "Eb", "E",  "F",
                                          "Gb", "G",  "Ab", "A",  "Bb", "B"};
    // Through a pointer: g++ 12 under the sanitizers takes the first element of either array
    // when the conditional of the two arrays is indexed.
    const char* const* names = flat ? flats : sharps;
    return names[pitch % 12] + std::to_string(pitch / 12 - 1);
}

TEST(NoteNames, EveryPitchByNameAndNumber) {
    std::string sharps, flats, numbers;
    std::vector<std::uint8_t> expected;
    for (int pitch = 0; pitch <= 127; ++pitch) {
        sharps += nameOf(pitch, false) + " ";
        flats += nameOf(pitch, true) + ",";
        numbers += std::to_string(pitch) + "\t";
        expected.push_back(static_cast<std::uint8_t>(pitch));
    }
    EXPECT_EQ(parseNotes(sharps), expected);
    EXPECT_EQ(parseNotes(flats), expected);
    EXPECT_EQ(parseNotes(numbers), expected);
    // Letters of either case; a flat of C and a sharp of B cross the octave.
    EXPECT_EQ(parseNotes("e4 g4\na4\r\nCb4 B#3 E#4 Fb4 007"),
              (std::vector<std::uint8_t>{64, 67, 69, 59, 60, 65, 64, 7}));
}

TEST(NoteNames, ABadTokenIsNamed) {
    const std::string rule =
        "' is not a note: write a letter A to G, an optional # or b and an octave (C4 = 60), or "
        "a MIDI number 0 to 127";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"C4 H4", "H4"}, {"C#", "C#"}, {"128", "128"}, {"G#9", "G#9"}, {"Cb-1", "Cb-1"},
        {"C4x", "C4x"},  {"-3", "-3"}, {"C##4", "C##4"}, {"1000", "1000"}, {"C-", "C-"},
        {"C4 \x1b[2J", "\\x1b[2J"}, {"B\xff", "B\\xff"}, {"Cb", "Cb"}, {"#4", "#4"},
    };
    for (const auto& [text, token] : cases) {
        SCOPED_TRACE(text);
        try {
            parseNotes(text);
            ADD_FAILURE() << "no error";
        } catch (const NoteError& error) {
            EXPECT_EQ(error.what(), "'" + token + rule);
        }
    }
    for (const char* empty : {"", " ", ",,\t\n"}) {
        try {
            parseNotes(empty);
            ADD_FAILURE() << "no error";
        } catch (const NoteError& error) {
            EXPECT_STREQ(error.what(), "no notes given");
        }
    }
}

}  // namespace
