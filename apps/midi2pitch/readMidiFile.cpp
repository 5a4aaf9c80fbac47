#include "readMidiFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "midi/midiMelody.h"

std::vector<std::uint8_t> readMidiFile(const std::string& path) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                          std::fclose);
    if (!file) throw std::runtime_error(std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    // A regular file's size presizes the buffer (one byte more, so that its end shows without
    // a larger one): the file is held once, not up to twice while a vector doubles.
    struct stat status;
    if (fstat(fileno(file.get()), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
    std::uint8_t block[65536];
    std::size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
        bytes.insert(bytes.end(), block, block + got);
        if (bytes.size() >= 4 && !tindel::detail::looksLikeMidi(bytes)) break;
    }
    if (std::ferror(file.get())) throw std::runtime_error(std::strerror(errno));
    return bytes;
}
