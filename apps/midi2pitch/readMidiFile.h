// Loading a MIDI file's bytes for the midi library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The bytes of the file at path, read to its end (pipes too). Stops after the first block when
// the bytes cannot start a MIDI file, so that a stream such as /dev/zero is answered at once.
// Throws std::runtime_error with the system's reason (strerror, without the path) when the file
// cannot be opened or read, std::bad_alloc when memory runs out.
std::vector<std::uint8_t> readMidiFile(const std::string& path);
