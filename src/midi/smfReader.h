// Reading the note-ons of a Standard MIDI File, with every length checked against the bytes.
#pragma once

#include <cstdint>
#include <span>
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

// The note-ons of the file in bytes. Walks every chunk and every event before trusting a length:
// chunks must fit in the file and events in their track; delta times and meta and sysex lengths
// are variable-length numbers of at most four bytes; a data byte needs a channel status before
// it in its track (running status; meta and sysex events leave it in force). Chunks of unknown
// type are skipped, as are the bytes after the end-of-track event and after the last declared
// track. Reads bytes only. Throws MidiError naming the first fault and its byte offset, or the
// unsupported feature (format 2, SMPTE time).
MidiNotes readMidiNotes(std::span<const std::uint8_t> bytes);

}  // namespace tindel::detail
