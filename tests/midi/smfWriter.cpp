/*
 * Composes MIDI files as byte strings from the inside out: events are joined into track bodies,
 * bodies are wrapped in chunks that take their length from the body, and the chunks follow a
 * header. Values pass through unchecked, so a test can write damaged files as well.
 */
#include "smfWriter.h"

namespace {

std::string bigEndian(unsigned long value, int bytes) {
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

// Seven bits go into each byte, and every byte but the last has its top bit set. 200 becomes 0x81
// 0x48, and 0 still gives one byte because the last is written before the loop.
std::string variableLength(unsigned long value) {
    std::string out(1, static_cast<char>(value & 0x7F));
    while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7F)));
    return out;
}

}  // namespace

std::string smfEvent(long delta, std::initializer_list<int> bytes) {
    std::string out = variableLength(static_cast<unsigned long>(delta));
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

std::string smfChunk(const std::string& type, const std::string& body) {
    return type + bigEndian(body.size(), 4) + body;
}

std::string smfHeader(int format, int tracks, int division) {
    return smfChunk("MThd", bigEndian(format, 2) + bigEndian(tracks, 2) + bigEndian(division, 2));
}

std::string smfFile(int format, int division, const std::vector<std::string>& trackBodies) {
    std::string out = smfHeader(format, static_cast<int>(trackBodies.size()), division);
    for (const std::string& body : trackBodies)
        out += smfChunk("MTrk", body + smfEvent(0, {0xFF, 0x2F, 0x00}));
    return out;
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}
