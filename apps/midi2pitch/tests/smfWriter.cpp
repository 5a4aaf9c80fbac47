/*
 * Builds MIDI files in memory as byte strings: smfEvent encodes one event, and smfFile wraps the
 * bytes of each track in a length-prefixed chunk behind the header.
 */
#include "smfWriter.h"

namespace {

std::string bigEndian(unsigned long value, int bytes) {
    std::string out;
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
    return out;
}

// Seven bits per byte, the lowest group last and the high bit set on the others: 240 gives 0x81
// 0x70, and 0 still gives one byte.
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

std::string smfFile(int format, int division, const std::vector<std::string>& trackBodies) {
    std::string out = "MThd" + bigEndian(6, 4) + bigEndian(format, 2) +
                      bigEndian(trackBodies.size(), 2) + bigEndian(division, 2);
    for (const std::string& body : trackBodies) {
        // The end-of-track event is added here, so callers pass bodies without it.
        std::string events = body + smfEvent(0, {0xFF, 0x2F, 0x00});
        out += "MTrk" + bigEndian(events.size(), 4) + events;
    }
    return out;
}
