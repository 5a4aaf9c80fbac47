// The structure checks of the MIDI reader: damaged files are refused with the first fault named,
// sound files with every legal oddity are read whole, and no cut of a file gets past the checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "midi/smfReader.h"
#include "midiFixtures.h"
#include "smfWriter.h"

namespace {

using tindel::detail::MidiError;
using tindel::detail::MidiNote;
using tindel::detail::readMidiNotes;

// Four bytes: a delta time of 0, then the meta event 0x2F with no data. The offsets in the
// messages below count on this length.
const std::string endOfTrack = smfEvent(0, {0xFF, 0x2F, 0x00});
// Fourteen bytes: type, length and six data bytes. A first track chunk therefore starts at byte 14
// and its events at byte 22, which is where the offsets expected below come from.
const std::string header = smfHeader(0, 1, 96);

// A format-0 file whose only track chunk holds body as it stands (no end-of-track added).
std::string oneTrack(const std::string& body) { return header + smfChunk("MTrk", body); }

// The message readMidiNotes throws for bytes, or "" when it reads them.
std::string refusal(const std::string& bytes) {
    try {
        readMidiNotes(bytesOf(bytes));
    } catch (const MidiError& error) {
        return error.what();
    }
    return "";
}

TEST(SmfReader, DamagedFilesNameTheirFirstFault) {
    // The length field claims 9 bytes where 4 follow. Building it from a braced list keeps its
    // zero bytes, where a plain string literal would end at the first of them.
    const std::string cutChunk = header + "MTrk" + std::string{0, 0, 0, 9} + endOfTrack;
    struct damagedCase {
        const char* name;
        std::string bytes;
        std::string message;
    };
    // Positions count from the start of the file. In a one-track file a delta time cut short is
    // reported at byte 22, and a channel message cut short after a one-byte delta at byte 23. A
    // misplaced status byte is named at its own position: in the case with 0xBC the delta is at
    // 22, the status 0x90 at 23 and the stray status at 24. With two tracks, the first chunk takes
    // 12 bytes from byte 14, so the second starts at 26, its body at 34 and its first event at 35.
    const std::vector<damagedCase> cases = {
        {"text", "this is not a MIDI file\n",
         "not a Standard MIDI File (it does not start with MThd)"},
        {"empty", "", "not a Standard MIDI File (it does not start with MThd)"},
        {"header cut", header.substr(0, 10), "damaged MIDI file: the header chunk is cut short"},
        {"header length 5", "MThd" + std::string{0, 0, 0, 5, 0, 0, 0, 1, 0, 96},
         "damaged MIDI file: the header chunk has 5 bytes, not 6"},
        {"header longer than the file", "MThd" + std::string{0, 0, 0, 7, 0, 0, 0, 1, 0, 96},
         "damaged MIDI file: the header chunk is cut short"},
        {"format 3", smfFile(3, 96, {""}), "damaged MIDI file: unknown format 3"},
        {"no tracks", smfHeader(1, 0, 96), "damaged MIDI file: the header declares no tracks"},
        {"division 0", smfFile(0, 0, {""}),
         "damaged MIDI file: the header gives 0 ticks per quarter note"},
        {"format 2", smfFile(2, 96, {""}), "unsupported MIDI file: format 2 (independent sequences)"},
        {"SMPTE division", smfFile(0, 0xE728, {""}),
         "unsupported MIDI file: SMPTE time code division"},
        {"header only", header, "damaged MIDI file: the file ends before track 1 of 1"},
        {"missing track", smfHeader(1, 2, 96) + smfChunk("MTrk", endOfTrack),
         "damaged MIDI file: the file ends before track 2 of 2"},
        {"chunk header cut", header + "MTr", "damaged MIDI file: a chunk header is cut short at byte 14"},
        {"track past the end", cutChunk,
         "damaged MIDI file: track 1 of 9 bytes at byte 14 runs past the end of the file"},
        {"foreign chunk past the end", header + "XFIH" + std::string{0, 0, 1, 0} + "abc",
         "damaged MIDI file: a chunk of 256 bytes at byte 14 runs past the end of the file"},
        {"delta cut", oneTrack("\x81"), "damaged MIDI file: track 1 ends inside a delta time at byte 22"},
        {"delta of five bytes", oneTrack("\x81\x81\x81\x81\x01\x90\x3c\x40"),
         "damaged MIDI file: track 1 holds a delta time longer than four bytes at byte 22"},
        {"delta without event", oneTrack(std::string(1, '\0')),
         "damaged MIDI file: track 1 ends after a delta time at byte 23, without its event"},
        {"meta without type", oneTrack(std::string{0, '\xFF'}),
         "damaged MIDI file: track 1 ends inside a meta event at byte 23"},
        {"meta length cut", oneTrack(std::string{0, '\xFF', 0x01, '\x85'}),
         "damaged MIDI file: track 1 ends inside a meta event length at byte 25"},
        {"meta past the track", oneTrack(smfEvent(0, {0xFF, 0x01, 0x06, 'a'}) + endOfTrack),
         "damaged MIDI file: track 1 ends inside a meta event of 6 data bytes at byte 23"},
        {"sysex past the track", oneTrack(smfEvent(0, {0xF0, 0x7F, 0xF7})),
         "damaged MIDI file: track 1 ends inside a sysex event of 127 data bytes at byte 23"},
        {"escape past the track", oneTrack(smfEvent(0, {0xF7, 0x02, 0xF3})),
         "damaged MIDI file: track 1 ends inside a sysex event of 2 data bytes at byte 23"},
        {"note cut", oneTrack(smfEvent(0, {0x90, 60})),
         "damaged MIDI file: track 1 ends inside a channel message at byte 23"},
        {"program change cut", oneTrack(smfEvent(0, {0xC0})),
         "damaged MIDI file: track 1 ends inside a channel message at byte 23"},
        {"status inside a note", oneTrack(smfEvent(0, {0x90, 0xBC, 0x40}) + endOfTrack),
         "damaged MIDI file: track 1 holds status byte 0xBC at byte 24 where a channel message "
         "needs a data byte"},
        {"running status at the start", oneTrack(smfEvent(0, {60, 90}) + endOfTrack),
         "damaged MIDI file: track 1 starts with data byte 0x3C at byte 23 without a status byte "
         "before it"},
        {"system common status", oneTrack(smfEvent(0, {0x90, 60, 90}) + smfEvent(0, {0xF4})),
         "damaged MIDI file: track 1 holds status byte 0xF4 at byte 27, which has no place in a "
         "MIDI file"},
        // A track must close with its end-of-track event, so that a chunk whose length was
        // damaged (to 0, or short of its events) is not read as a shorter track.
        {"no end-of-track", oneTrack(smfEvent(0, {0x90, 61, 90})),
         "damaged MIDI file: track 1 of 4 bytes at byte 14 ends without its end-of-track event"},
        {"track length set to 0",
         smfHeader(1, 2, 96) + smfChunk("MTrk", endOfTrack) + "MTrk" + std::string(4, '\0') +
             smfEvent(0, {0x90, 61, 90}) + endOfTrack,
         "damaged MIDI file: track 2 of 0 bytes at byte 26 ends without its end-of-track event"},
        {"fault in a later track",
         smfHeader(1, 2, 96) + smfChunk("MTrk", endOfTrack) + smfChunk("MTrk", smfEvent(0, {0xC0})),
         "damaged MIDI file: track 2 ends inside a channel message at byte 35"},
    };
    // Whole messages are compared, so rewording one or shifting a reported offset in the reader
    // breaks the matching case, which the output names.
    for (const damagedCase& c : cases) EXPECT_EQ(refusal(c.bytes), c.message) << c.name;
}

TEST(SmfReader, ReadsEveryLegalKindOfEventAndChunk) {
    const tindel::detail::MidiNotes notes = readMidiNotes(bytesOf(everyEventKind()));
    // Track 1 counts although it yields no note events.
    EXPECT_EQ(notes.trackCount, 3);
    // Times add up the delta times, the longest of them 0x0FFFFFFF in four bytes.
    const std::vector<std::vector<long long>> expected = {
        {0, 2, 1, 60, 100},     {100, 2, 1, 60, 0},     {100, 2, 1, 62, 100},
        {3020100, 2, 1, 64, 90}, {3020100 + 0x0FFFFFFF, 2, 1, 65, 90},
        {0, 3, 10, 36, 100},    {100, 3, 10, 38, 100},
    };
    // A wrong count ends the test here, before the loop indexes notes.events at positions it may
    // not have.
    ASSERT_EQ(notes.events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const MidiNote& e = notes.events[i];
        EXPECT_EQ((std::vector<long long>{e.time, e.track, e.channel, e.note, e.velocity}),
                  expected[i])
            << "event " << i;
    }
}

TEST(SmfReader, ToleratesWhatSoundFilesOftenHold) {
    const std::string note = smfEvent(0, {0x90, 61, 90});
    struct soundCase {
        const char* name;
        std::string bytes;
        int trackCount;
    };
    // Each file holds one note that must come through whatever surrounds it. The longer header
    // declares 8 bytes, so its two extra ones are skipped and the track is found at byte 16. In
    // the last case the undeclared second chunk holds a program change without its data byte,
    // which would be refused if it were read; its text is given a length of 2 because it begins
    // with a zero byte. The track count follows the header: 1 there, and 2 where the first track
    // is only its end.
    const std::vector<soundCase> cases = {
        {"longer header", "MThd" + std::string{0, 0, 0, 8, 0, 0, 0, 1, 0, 96, 7, 7} +
                              smfChunk("MTrk", note + endOfTrack), 1},
        {"bytes after end-of-track", oneTrack(note + endOfTrack + "\x01\x02"), 1},
        {"bytes after the last track", oneTrack(note + endOfTrack) + "MTrk\x7F", 1},
        {"track of nothing but its end", smfHeader(1, 2, 96) + smfChunk("MTrk", endOfTrack) +
                                             smfChunk("MTrk", note + endOfTrack), 2},
        {"more track chunks than declared",
         oneTrack(note + endOfTrack) + smfChunk("MTrk", std::string("\x00\xC0", 2)), 1},
    };
    for (const soundCase& c : cases) {
        // Checked first, so that a refusal is shown as its message with the case's name instead of
        // an exception thrown from the call below.
        ASSERT_EQ(refusal(c.bytes), "") << c.name;
        const tindel::detail::MidiNotes notes = readMidiNotes(bytesOf(c.bytes));
        EXPECT_EQ(notes.trackCount, c.trackCount) << c.name;
        ASSERT_EQ(notes.events.size(), 1u) << c.name;
        EXPECT_EQ(notes.events[0].note, 61) << c.name;
    }
}

TEST(SmfReader, EveryCutOfAFileIsRefused) {
    // Each cut ends inside a chunk that the header requires, so only the whole file is sound.
    // Each cut is a buffer of its own length, so that a read past its end shows under the
    // address sanitizer.
    const std::string whole = everyEventKind();
    // Length 0 is included, and the whole length is left out because that file must be read, as
    // the last check confirms.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + length);
        EXPECT_THROW(readMidiNotes(cut), MidiError) << "cut at " << length;
    }
    // These seven events are the rows that ReadsEveryLegalKindOfEventAndChunk expects from the
    // same file.
    EXPECT_EQ(readMidiNotes(bytesOf(whole)).events.size(), 7u);
}

}  // namespace
