// Loading of a sequence from a file.
#pragma once

// Reads the file named path whole, as raw bytes, into a new buffer of L + 2 bytes: the bytes at
// positions 1..L, 0 at positions 0 and L + 1. Stores L through length and returns the buffer,
// which the caller releases with delete[]. Files that cannot be seeked (pipes) are read to
// their end. Throws std::runtime_error("cannot read 'path': reason") when the file cannot be
// opened or read, or holds more than 2147483647 bytes; std::bad_alloc when memory runs out.
unsigned char* readFile(const char* path, int* length);
