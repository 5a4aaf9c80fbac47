#include "readFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "text/printablePath.h"

using namespace tindel::detail;

namespace {

[[noreturn]] void fail(const char* path, const char* reason) {
    throw std::runtime_error("cannot read '" + printablePath(path) + "': " + reason);
}

const char* const tooLong = "longer than 2147483647 bytes";

// Bytes asked of one read, so that admit sees a pipe's length grow in steps of this at most.
const size_t block = size_t{1} << 20;

}  // namespace

inputFile openInput(const char* path) {
    std::FILE* stream = std::fopen(path, "r");
    if (stream == nullptr) fail(path, std::strerror(errno));
    struct stat status;
    const bool known = fstat(fileno(stream), &status) == 0;
    inputFile input{path, std::unique_ptr<std::FILE, inputFile::closer>(stream),
                    known && S_ISREG(status.st_mode), 0};
    if (known && S_ISDIR(status.st_mode)) fail(path, std::strerror(EISDIR));
    if (input.regular) {
        if (status.st_size > INT_MAX) fail(path, tooLong);
        input.size = status.st_size;
    }
    return input;
}

sequenceBuffer readFile(inputFile& input, int* length, const std::function<void(int64_t)>& admit) {
    // A regular file gets room for its size and one byte more, so that its end shows without a
    // larger buffer; a stream starts small and doubles, up to one byte past the longest length.
    const size_t longest = size_t{INT_MAX} + 1;
    size_t capacity = input.regular ? static_cast<size_t>(input.size) + 1 : 65536;
    sequenceBuffer buffer(static_cast<unsigned char*>(std::malloc(capacity + 2)));
    if (!buffer) throw std::bad_alloc();
    buffer[0] = 0;
    size_t L = 0;
    for (;;) {
        if (L == capacity) {
            const size_t larger = std::min(2 * capacity, longest);
            void* grown = std::realloc(buffer.get(), larger + 2);
            if (grown == nullptr) throw std::bad_alloc();
            (void)buffer.release();  // realloc has moved or freed the old block
            buffer.reset(static_cast<unsigned char*>(grown));
            capacity = larger;
        }
        const size_t got =
            std::fread(buffer.get() + 1 + L, 1, std::min(capacity - L, block), input.stream.get());
        if (got == 0) break;
        L += got;
        if (L > INT_MAX) fail(input.path, tooLong);
        admit(static_cast<int64_t>(L));
    }
    if (std::ferror(input.stream.get())) fail(input.path, std::strerror(errno));
    buffer[L + 1] = 0;
    *length = static_cast<int>(L);
    return buffer;
}
