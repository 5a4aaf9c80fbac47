// The melody of a Standard MIDI File, and what the file holds, from its bytes in memory.
// Nothing here reads files or prints; every function may run on several threads at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace tindel::detail {

// Which notes make up the melody. Without a track, the first track holding a note counts, unless
// a channel is given, in which case every track does. Without a channel, every channel but the
// percussion channel 10 counts. highest keeps only the highest of the notes struck together.
// Tracks count from 1 in file order, channels from 1 to 16.
struct MidiChoice {
    std::optional<int> track;
    std::optional<int> channel;
    bool highest = false;
};

// Thrown for a damaged, unsupported or empty-choice file; what() is one line without the path.
struct MidiError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// True when bytes start with "MThd", as every Standard MIDI File does. Reads bytes only.
bool looksLikeMidi(std::span<const std::uint8_t> bytes);

// The melody as pitch bytes (note numbers 0..127), one per sounding note-on of the choice, in
// time order; notes at the same time keep file order. Reads bytes and choice only, and takes
// memory for the melody alone (one byte a note). Throws MidiError when bytes are not a sound
// Standard MIDI File of format 0 or 1 with ticks per quarter note, when choice.track exceeds the
// file's tracks, when the choice holds no note, or ("longer than N notes") when it holds more
// than maxNotes; throws std::invalid_argument when choice.track is below 1 or choice.channel
// outside 1..16.
std::vector<std::uint8_t> readMidiMelody(std::span<const std::uint8_t> bytes,
                                         const MidiChoice& choice = {},
                                         std::size_t maxNotes = SIZE_MAX);

// What is wrong with a file that readMidiMelody reads whole, in one line without the path:
// "N bytes after the last track do not form whole chunks" (a file cut or padded after its
// tracks; "1 byte ... does not form a whole chunk"), or "" when nothing is. Reads bytes only.
std::string midiFileWarning(std::span<const std::uint8_t> bytes);

// Sounding note-ons of one channel in one track: their count and lowest and highest pitch.
struct MidiChannelSummary {
    int track;
    int channel;
    std::size_t notes;
    int lowest;
    int highest;
};

// One summary per track and channel that holds a sounding note, by track and then channel;
// empty when the file holds no note. Reads bytes only; throws MidiError as readMidiMelody does
// for the file itself.
std::vector<MidiChannelSummary> listMidiChannels(std::span<const std::uint8_t> bytes);

}  // namespace tindel::detail
