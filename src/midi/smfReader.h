// Reading the note-ons of a Standard MIDI File, with every length checked against the bytes.
// The file is checked whole once (readMidiLayout); its tracks are then read note by note
// (MidiTrackNotes), so that nothing needs memory in proportion to the notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "midi/midiMelody.h"

namespace tindel::detail {

// One note-on as read from a file: absolute time in ticks, track 1.., channel 1..16, note
// number and velocity 0..127. A velocity of 0 stands for a note-off.
struct MidiNote {
    std::int64_t time;
    int track;
    int channel;
    int note;
    int velocity;
};

// True for a note-on that sounds, false for one that stands for a note-off.
inline bool sounds(const MidiNote& note) { return note.velocity > 0; }

// Every note-on of a file, track by track in file order, and how many tracks the file has.
struct MidiNotes {
    std::vector<MidiNote> events;
    int trackCount = 0;
};

// The note-ons of the file in bytes, all held at once (24 bytes each): for tests and tools
// that need them all; the melody is read without them. Checks as readMidiLayout does.
MidiNotes readMidiNotes(std::span<const std::uint8_t> bytes);

// The events of one track chunk: bytes [begin, end) of the file; number counts from 1.
struct MidiTrack {
    std::size_t begin;
    std::size_t end;
    int number;
};

// Where the tracks of a sound file lie.
struct MidiLayout {
    std::vector<MidiTrack> tracks;
};

// The layout of the file in bytes, after walking every chunk and every event before trusting
// a length: chunks must fit in the file and events in their track; each track chunk ends with
// its end-of-track event (bytes after it within the chunk are passed over); delta times and meta
// and sysex lengths are variable-length numbers of at most four bytes; a data byte needs a
// channel status before it in its track (running status; meta and sysex events leave it in
// force). Chunks of unknown type are skipped, and so are whole chunks after the last declared
// track. Reads bytes only; holds 24 bytes per track. Throws MidiError naming the first fault
// and its byte offset, or the unsupported feature (format 2, SMPTE time).
MidiLayout readMidiLayout(std::span<const std::uint8_t> bytes);

// How many bytes at the end of a file that readMidiLayout accepts do not form whole chunks
// after its last declared track (a file cut or padded there; its tracks are whole). Walks only
// the chunk headers; reads bytes only.
std::size_t trailingBytes(std::span<const std::uint8_t> bytes);

// The note-ons of one track in file order (which is time order), read one at a time from the
// bytes, which must outlive it. Reads only; throws MidiError for a fault in the track.
class MidiTrackNotes {
public:
    MidiTrackNotes(std::span<const std::uint8_t> bytes, const MidiTrack& track);

    // Stores the next note-on in note and returns true, or returns false at the end-of-track
    // event (ended() then tells true) or at the end of the chunk without it.
    bool next(MidiNote& note);
    bool ended() const { return ended_; }

private:
    [[noreturn]] void fault(const std::string& what) const;
    std::uint32_t number(const char* what);
    void skip(std::uint32_t length, const char* what, std::size_t start);

    std::span<const std::uint8_t> bytes_;
    std::size_t next_;
    std::size_t end_;
    int track_;
    std::int64_t time_ = 0;
    int status_ = 0;  // the running status: the last channel status byte, 0 before any
    bool ended_ = false;
};

}  // namespace tindel::detail
