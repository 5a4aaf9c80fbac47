// Reading a melody from a file: MIDI when the file starts with "MThd", raw pitch bytes else.
// No file makes the run wait (a FIFO without a writer, a device with nothing to give) unless
// it is the query, and none takes memory beyond the limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/midiMelody.h"

namespace tindel::detail {

// Why a file gives no melody, in one line without the path.
struct MelodyError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// How a file is read.
// - maxNotes: the most notes a melody may hold (a raw file's bytes, a MIDI file's chosen
//   notes); a MIDI file may hold at most maxMidiBytes(maxNotes) bytes.
// - wait: true for the query, which may be a FIFO whose writer has yet to come; an item that
//   is a FIFO without a writer, or a device that has nothing to give, is refused at once.
struct MelodyLimits {
    std::size_t maxNotes = 16000000;
    bool wait = false;
};

// The largest MIDI file taken for a melody of at most maxNotes notes: 16 bytes a note (the
// note-on, the note-off, and room for the rest), and never less than 64 MiB, so that a small
// limit still takes real files whole; at most 2147483647.
std::size_t maxMidiBytes(std::size_t maxNotes);

// The default of maxNotes for a run on threads threads with memory bytes to take (0 when
// unknown): 16 million, lowered so that threads items at the limit, each with its file and the
// ranking's work, take at most half of the memory.
std::size_t defaultMaxNotes(unsigned threads, std::int64_t memory);

// The memory a run may take, in bytes: the machine's physical memory, or less under a limit of
// the address space (RLIMIT_AS) or of the control group (memory.max); 0 when nothing tells.
std::int64_t machineMemory();

// A melody read, what is wrong with its file that left the melody whole (a line without the
// path, "" when nothing is; see tindel::detail::midiFileWarning), and whether it was MIDI.
struct MelodyFile {
    std::vector<std::uint8_t> melody;
    std::string warning;
    bool midi = false;  // read as MIDI (which tindel-collect records)
};

// The melody of the file at path: for a MIDI file the pitch bytes of the notes that choice
// picks (as midi2pitch takes them), for any other file its bytes. A regular file's size is
// taken before it is read, a stream is read in blocks, and either is refused as soon as it
// passes the limits, before more memory is taken. Throws MelodyError when the file cannot be
// read, is a folder, a FIFO without a writer, a device with nothing ready (unless
// limits.wait), is empty, holds more than limits.maxNotes notes ("longer than N notes") or
// more than maxMidiBytes bytes of MIDI ("longer than N bytes"), or is a MIDI file that is
// damaged or has no notes under choice; std::bad_alloc when memory runs out.
MelodyFile readMelodyFile(const std::string& path, const MidiChoice& choice,
                          const MelodyLimits& limits);

}  // namespace tindel::detail
