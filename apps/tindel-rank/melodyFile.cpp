/*
 * Loads a whole file into memory and gives its melody, reporting a file it cannot use as a
 * MelodyError. readMelodyFile takes the bytes from readBytes, refuses an empty result, then passes
 * MIDI data to the MIDI reader and returns other bytes unchanged.
 */
#include "melodyFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::vector<std::uint8_t> readBytes(const std::string& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw MelodyError(std::strerror(errno));
    struct stat status;
    const bool known = fstat(fileno(file.get()), &status) == 0;
    const bool regular = known && S_ISREG(status.st_mode);
    // fopen can succeed on a folder in read mode, so a folder is refused here, before the first
    // read.
    if (known && S_ISDIR(status.st_mode)) throw MelodyError(std::strerror(EISDIR));
    if (regular && status.st_size > INT_MAX) throw MelodyError("longer than 2147483647 bytes");
    std::vector<std::uint8_t> bytes;
    // Pipes and devices are read to their end; a regular file's size presizes the buffer.
    if (regular) bytes.reserve(static_cast<std::size_t>(status.st_size));
    std::uint8_t chunk[65536];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        // Needed besides the size test above: a pipe has no size to test, and a regular file can
        // grow while it is read.
        if (bytes.size() + got > static_cast<std::size_t>(INT_MAX))
            throw MelodyError("longer than 2147483647 bytes");
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // fread returns 0 both at the end and on an error; without this test a partly read file would
    // pass for a whole one.
    if (std::ferror(file.get())) throw MelodyError(std::strerror(errno));
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> readMelodyFile(const std::string& path,
                                         const tindel::detail::MidiChoice& choice) {
    std::vector<std::uint8_t> bytes = readBytes(path);
    if (bytes.empty()) throw MelodyError("empty file");
    if (!tindel::detail::looksLikeMidi(bytes)) return bytes;
    try {
        return tindel::detail::readMidiMelody(bytes, choice);
    } catch (const tindel::detail::MidiError& error) {
        // Its messages say what is wrong with the file ("damaged MIDI file: ...", "no notes
        // apart from percussion on channel 10").
        throw MelodyError(error.what());
    }
}
