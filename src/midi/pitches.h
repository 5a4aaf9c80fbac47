// Choice of the melody among the note-ons of a MIDI file whose layout has been read. The notes
// are read from the file's bytes as they are needed, never all held at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "midi/midiMelody.h"
#include "midi/smfReader.h"

namespace tindel::detail {

// General MIDI's percussion channel, whose note numbers name drums rather than pitches.
constexpr int percussionChannel = 10;

// The track selectPitches takes for choice: choice.track when given; 0 (every track) when only
// a channel is given; else the first track holding a sounding note-on (velocity > 0) off the
// percussion channel, 0 when there is none. Reads bytes, layout and choice only.
int chosenTrack(std::span<const std::uint8_t> bytes, const MidiLayout& layout,
                const MidiChoice& choice);

// The pitch bytes of the sounding note-ons of choice (see MidiChoice), ordered by time; notes at
// the same time keep file order (track, then place in the track). With choice.highest, only the
// highest note of each time is kept. Counts them first, so that the result is the only memory
// taken in proportion to them, and throws MidiError("longer than N notes") instead when there
// are more than maxNotes. Reads bytes, layout and choice only; empty when no note qualifies.
std::vector<std::uint8_t> selectPitches(std::span<const std::uint8_t> bytes,
                                        const MidiLayout& layout, const MidiChoice& choice,
                                        std::size_t maxNotes);

// A phrase for an empty melody, naming the part of the file that held no notes under choice,
// e.g. "no notes on channel 3 in track 2", and saying so when only percussion was left out.
// Reads bytes, layout and choice only.
std::string describeNoNotes(std::span<const std::uint8_t> bytes, const MidiLayout& layout,
                            const MidiChoice& choice);

}  // namespace tindel::detail
