// Choice of the melody among the note-ons of a MIDI file, apart from any file reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "midi/midiMelody.h"
#include "midi/smfReader.h"

namespace tindel::detail {

// General MIDI's percussion channel, whose note numbers name drums rather than pitches.
constexpr int percussionChannel = 10;

// The track selectPitches takes for choice: choice.track when given; 0 (every track) when only
// a channel is given; else the first track holding a sounding note-on (velocity > 0) off the
// percussion channel, 0 when there is none. Reads events and choice only.
int chosenTrack(const std::vector<MidiNote>& events, const MidiChoice& choice);

// The pitch bytes of the sounding note-ons of choice (see MidiChoice), ordered by time; notes at
// the same time keep the order of events. With choice.highest, only the highest note of each
// time is kept. Reads events and choice only; the result is empty when no note qualifies.
std::vector<std::uint8_t> selectPitches(const std::vector<MidiNote>& events,
                                        const MidiChoice& choice);

// A phrase for an empty melody, naming the part of the file that held no notes under choice,
// e.g. "no notes on channel 3 in track 2", and saying so when only percussion was left out.
// Reads events and choice only.
std::string describeNoNotes(const std::vector<MidiNote>& events, const MidiChoice& choice);

}  // namespace tindel::detail
