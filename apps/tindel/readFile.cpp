#include "readFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const char* path, const char* reason) {
    throw std::runtime_error(std::string("cannot read '") + path + "': " + reason);
}

}  // namespace

unsigned char* readFile(const char* path, int* length) {
    FILE* file = std::fopen(path, "r");
    if (file == nullptr) fail(path, std::strerror(errno));

    struct stat status;
    const bool known = fstat(fileno(file), &status) == 0;
    if (known && S_ISDIR(status.st_mode)) {
        std::fclose(file);
        fail(path, std::strerror(EISDIR));
    }

    // The size of a regular file presizes the buffer; reading always goes on to the end of
    // the file, so pipes work and a short read never leaves zeros that were not in the file.
    std::vector<unsigned char> bytes(1, 0);
    if (known && S_ISREG(status.st_mode) && std::fseek(file, 0, SEEK_END) == 0) {
        const long size = std::ftell(file);
        if (size > static_cast<long>(INT_MAX)) {
            std::fclose(file);
            fail(path, "longer than 2147483647 bytes");
        }
        if (size > 0) bytes.reserve(static_cast<size_t>(size) + 2);
        std::rewind(file);
    }
    std::clearerr(file);

    unsigned char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        if (bytes.size() - 1 + got > static_cast<size_t>(INT_MAX)) {
            std::fclose(file);
            fail(path, "longer than 2147483647 bytes");
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    if (std::ferror(file)) {
        const int error = errno;
        std::fclose(file);
        fail(path, std::strerror(error));
    }
    std::fclose(file);

    const size_t L = bytes.size() - 1;
    unsigned char* buffer = new unsigned char[L + 2];
    std::memcpy(buffer, bytes.data(), L + 1);
    buffer[L + 1] = 0;
    *length = static_cast<int>(L);
    return buffer;
}
