/*
 * Recognises MIDI data and extracts a melody from it as pitch bytes. The bytes go through a
 * scratch file because the reader takes a path; the notes it returns are then narrowed to a track
 * and a channel, and an empty selection surfaces as MidiError.
 */
#include "midi/midiMelody.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "midiFile.h"
#include "pitches.h"

namespace tindel {

bool looksLikeMidi(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "MThd", 4) == 0;
}

std::vector<std::uint8_t> readMidiMelody(std::span<const std::uint8_t> bytes,
                                         const MidiChoice& choice) {
    // midi2pitch's reader takes a path and swaps GLib's log handler: one call at a time.
    static std::mutex one;
    const std::lock_guard<std::mutex> lock(one);
    char path[] = "/tmp/tindelMidiXXXXXX";
    // mkstemp replaces the X's in place, so path has to be a writable array.
    const int descriptor = mkstemp(path);
    if (descriptor < 0) throw MidiError("cannot make a scratch file");
    std::FILE* file = fdopen(descriptor, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    midiNotes notes;
    try {
        notes = readMidiNotes(path);
    } catch (const std::exception& error) {
        // Needed here too, as the throw below bypasses the unlink after the try.
        unlink(path);
        std::string why = error.what();
        // Drops everything up to the first "': ", so "'x': bad header" becomes "bad header".
        const std::size_t colon = why.find("': ");
        throw MidiError(colon == std::string::npos ? why : why.substr(colon + 3));
    }
    unlink(path);
    noteChoice c;
    c.track = choice.track.value_or(0);
    c.channel = choice.channel.value_or(0);
    c.highest = choice.highest;
    std::vector<unsigned char> pitches = selectPitches(notes.events, c);
    if (pitches.empty()) throw MidiError(describeNoNotes(c));
    return {pitches.begin(), pitches.end()};
}

}  // namespace tindel
