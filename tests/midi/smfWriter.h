// A tiny Standard MIDI File writer that builds the test files byte by byte.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

// One track event: delta in ticks as a variable-length quantity, then the given bytes as they
// stand, so that a caller leaving out the status byte writes running status.
std::string smfEvent(long delta, std::initializer_list<int> bytes);

// A chunk: the four-character type, the body's length in four bytes, the body.
std::string smfChunk(const std::string& type, const std::string& body);

// A header chunk with format, track count and ticks per quarter note (or an SMPTE division).
std::string smfHeader(int format, int tracks, int division);

// A whole file: the header chunk with format, track count and ticks per quarter note, then one
// track chunk per body (the concatenated events), each closed with an end-of-track event.
std::string smfFile(int format, int division, const std::vector<std::string>& trackBodies);

// The bytes of text, for the library's functions.
std::vector<std::uint8_t> bytesOf(const std::string& text);
