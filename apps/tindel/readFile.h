// Loading of a sequence from a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

// A file opened for loading, closed when the record goes. A regular file tells its size before
// it is read (fstat); a pipe, FIFO or device only by being read.
struct inputFile {
    struct closer {
        void operator()(std::FILE* stream) const { std::fclose(stream); }
    };
    const char* path;
    std::unique_ptr<std::FILE, closer> stream;
    bool regular;
    int64_t size;  // the size of a regular file in bytes, 0 for any other kind
};

// Opens the file named path for reading. Throws std::runtime_error("cannot read 'path': reason")
// when it cannot be opened, is a directory, or is a regular file of more than 2147483647 bytes;
// the path appears with its unprintable bytes escaped (printablePath).
inputFile openInput(const char* path);

// A sequence buffer from malloc, so that a pipe's buffer can grow by realloc, which moves the
// pages of a large block instead of copying them.
struct freeBuffer {
    void operator()(unsigned char* buffer) const { std::free(buffer); }
};
using sequenceBuffer = std::unique_ptr<unsigned char[], freeBuffer>;

// Reads the file whole, as raw bytes, straight into a new buffer of L + 2 bytes or more: the
// bytes at positions 1..L, 0 at positions 0 and L + 1. Stores L through length and returns the
// buffer. Reading goes on to the end of the file, so pipes work and a file that shrank never
// leaves zeros that were not in it. After every block read it calls admit with the number of
// bytes read so far; admit throws to stop the reading. Throws std::runtime_error as openInput
// does when the file cannot be read or holds more than 2147483647 bytes, std::bad_alloc when
// memory runs out.
sequenceBuffer readFile(inputFile& input, int* length, const std::function<void(int64_t)>& admit);
