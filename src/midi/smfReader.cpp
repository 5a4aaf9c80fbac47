#include "midi/smfReader.h"

#include <string>

namespace tindel::detail {

namespace {

constexpr std::size_t chunkHeader = 8;

[[noreturn]] void damaged(const std::string& what) {
    throw MidiError("damaged MIDI file: " + what);
}

std::string at(std::size_t offset) { return " at byte " + std::to_string(offset); }

std::uint32_t bigEndian(std::span<const std::uint8_t> bytes, std::size_t offset, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[offset + i];
    return value;
}

bool isType(std::span<const std::uint8_t> bytes, std::size_t offset, const char* type) {
    for (int i = 0; i < 4; ++i)
        if (bytes[offset + i] != static_cast<std::uint8_t>(type[i])) return false;
    return true;
}

// One track chunk's events, from begin to end (offsets in the whole file).
class trackReader {
public:
    trackReader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, int track)
        : bytes_(bytes), next_(begin), end_(end), track_(track) {}

    // Appends the track's note-ons to events; stops at the end-of-track event or the chunk end.
    void read(std::vector<MidiNote>& events) {
        std::int64_t time = 0;
        int status = 0;  // the running status: the last channel status byte, 0 before any
        while (next_ < end_) {
            time += number("delta time");
            if (next_ == end_) fault("ends after a delta time" + at(next_) + ", without its event");
            const std::size_t start = next_;
            const std::uint8_t first = bytes_[next_];
            if (first == 0xFF) {
                ++next_;
                if (next_ == end_) fault("ends inside a meta event" + at(start));
                const std::uint8_t type = bytes_[next_++];
                skip(number("meta event length"), "meta event", start);
                if (type == 0x2F) return;  // end of track
            } else if (first == 0xF0 || first == 0xF7) {
                ++next_;
                skip(number("sysex length"), "sysex event", start);
            } else if (first >= 0xF0) {
                fault("holds status byte " + hex(first) + at(start) +
                      ", which has no place in a MIDI file");
            } else {
                if (first >= 0x80) {
                    status = first;
                    ++next_;
                } else if (status == 0) {
                    fault("starts with data byte " + hex(first) + at(start) +
                          " without a status byte before it");
                }
                const int kind = status & 0xF0;
                const std::size_t count = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
                if (end_ - next_ < count) fault("ends inside a channel message" + at(start));
                for (std::size_t i = 0; i < count; ++i)
                    if (bytes_[next_ + i] >= 0x80)
                        fault("holds status byte " + hex(bytes_[next_ + i]) + at(next_ + i) +
                              " where a channel message needs a data byte");
                if (kind == 0x90)
                    events.push_back({time, track_, (status & 0x0F) + 1, bytes_[next_],
                                      bytes_[next_ + 1]});
                next_ += count;
            }
        }
    }

private:
    [[noreturn]] void fault(const std::string& what) const {
        damaged("track " + std::to_string(track_) + " " + what);
    }

    static std::string hex(std::uint8_t byte) {
        const char* digits = "0123456789ABCDEF";
        return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
    }

    // A variable-length number: 7 bits a byte, most significant first, the high bit set on all
    // bytes but the last; at most four bytes.
    std::uint32_t number(const char* what) {
        const std::size_t start = next_;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            if (next_ == end_) fault(std::string("ends inside a ") + what + at(start));
            const std::uint8_t byte = bytes_[next_++];
            value = (value << 7) | (byte & 0x7F);
            if (byte < 0x80) return value;
        }
        fault(std::string("holds a ") + what + " longer than four bytes" + at(start));
    }

    void skip(std::uint32_t length, const char* what, std::size_t start) {
        if (length > end_ - next_)
            fault("ends inside a " + std::string(what) + " of " + std::to_string(length) +
                  " data bytes" + at(start));
        next_ += length;
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t next_;
    const std::size_t end_;
    const int track_;
};

}  // namespace

MidiNotes readMidiNotes(std::span<const std::uint8_t> bytes) {
    if (!looksLikeMidi(bytes))
        throw MidiError("not a Standard MIDI File (it does not start with MThd)");
    if (bytes.size() < chunkHeader + 6) damaged("the header chunk is cut short");
    const std::uint32_t headerLength = bigEndian(bytes, 4, 4);
    if (headerLength < 6)
        damaged("the header chunk has " + std::to_string(headerLength) + " bytes, not 6");
    if (headerLength > bytes.size() - chunkHeader) damaged("the header chunk is cut short");
    const std::uint32_t format = bigEndian(bytes, 8, 2);
    const std::uint32_t tracks = bigEndian(bytes, 10, 2);
    const std::uint32_t division = bigEndian(bytes, 12, 2);
    if (format > 2) damaged("unknown format " + std::to_string(format));
    if (format == 2) throw MidiError("unsupported MIDI file: format 2 (independent sequences)");
    if (tracks == 0) damaged("the header declares no tracks");
    if (division & 0x8000) throw MidiError("unsupported MIDI file: SMPTE time code division");
    if (division == 0) damaged("the header gives 0 ticks per quarter note");

    MidiNotes notes;
    std::size_t next = chunkHeader + headerLength;
    while (notes.trackCount < static_cast<int>(tracks)) {
        const std::size_t left = bytes.size() - next;
        if (left == 0)
            damaged("the file ends before track " + std::to_string(notes.trackCount + 1) + " of " +
                    std::to_string(tracks));
        if (left < chunkHeader) damaged("a chunk header is cut short" + at(next));
        const std::uint32_t length = bigEndian(bytes, next + 4, 4);
        const bool track = isType(bytes, next, "MTrk");
        if (length > left - chunkHeader)
            damaged((track ? "track " + std::to_string(notes.trackCount + 1) : std::string("a chunk")) +
                    " of " + std::to_string(length) + " bytes" + at(next) + " runs past the end of the file");
        if (track) {
            ++notes.trackCount;
            trackReader(bytes, next + chunkHeader, next + chunkHeader + length, notes.trackCount)
                .read(notes.events);
        }
        next += chunkHeader + length;
    }
    return notes;
}

}  // namespace tindel::detail
