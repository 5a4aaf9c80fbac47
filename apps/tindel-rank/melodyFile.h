// Reading a melody from a file: MIDI when the file starts with "MThd", raw pitch bytes else.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/midiMelody.h"

// Why a file gives no melody, in one line without the path.
struct MelodyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The melody of the file at path: for a MIDI file the pitch bytes of the notes that choice
// picks (as midi2pitch takes them), for any other file its bytes. Throws MelodyError when the
// file cannot be read, is a folder, is empty, holds more than 2147483647 bytes, or is a MIDI
// file that is damaged or has no notes under choice; std::bad_alloc when memory runs out.
std::vector<std::uint8_t> readMelodyFile(const std::string& path,
                                         const tindel::detail::MidiChoice& choice);
