/*
 * Reads a Standard MIDI File in two stages. readMidiLayout checks the header and chunk lengths,
 * and runs a MidiTrackNotes over each declared track to its end before recording where it lies.
 * Later readers build a new MidiTrackNotes from a recorded track and decode the same bytes again.
 * Inside a track, next() drives number() and skip(), which share the position next_ and throw
 * rather than pass end_.
 */
#include "midi/smfReader.h"

#include <string>

namespace tindel::detail {

namespace {

// Four type bytes, then a four-byte big-endian length that does not count the header itself.
constexpr std::size_t chunkHeader = 8;

[[noreturn]] void damaged(const std::string& what) {
    throw MidiError("damaged MIDI file: " + what);
}

std::string at(std::size_t offset) { return " at byte " + std::to_string(offset); }

// Does no bounds check: callers first make sure that offset + count lies within bytes. A count
// above 4 would push high bits out of value.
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

std::string hex(std::uint8_t byte) {
    const char* digits = "0123456789ABCDEF";
    return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
}

}  // namespace

// The track's range is taken as given, so begin and end must lie within bytes, with begin no
// greater than end.
MidiTrackNotes::MidiTrackNotes(std::span<const std::uint8_t> bytes, const MidiTrack& track)
    : bytes_(bytes), next_(track.begin), end_(track.end), track_(track.number) {}

bool MidiTrackNotes::next(MidiNote& note) {
    while (!ended_ && next_ < end_) {
        // Deltas of all events are added, also of those not returned, because each delta counts
        // from the event before it, whatever its kind.
        time_ += number("delta time");
        if (next_ == end_) fault("ends after a delta time" + at(next_) + ", without its event");
        const std::size_t start = next_;
        const std::uint8_t first = bytes_[next_];
        if (first == 0xFF) {
            ++next_;
            if (next_ == end_) fault("ends inside a meta event" + at(start));
            const std::uint8_t type = bytes_[next_++];
            // number() runs before skip() is entered, so next_ already stands on the first data
            // byte when the length is compared with what is left.
            skip(number("meta event length"), "meta event", start);
            if (type == 0x2F) ended_ = true;  // end of track
        } else if (first == 0xF0 || first == 0xF7) {
            ++next_;
            skip(number("sysex length"), "sysex event", start);
        } else if (first >= 0xF0) {
            fault("holds status byte " + hex(first) + at(start) +
                  ", which has no place in a MIDI file");
        } else {
            // Only 0x80 to 0xEF get here as status bytes. Under running status next_ stays put,
            // since first is already data: after 90 3C 40, the bytes 00 3E 40 are delta 0 and a
            // second note-on, for note 62.
            if (first >= 0x80) {
                status_ = first;
                ++next_;
            } else if (status_ == 0) {
                fault("starts with data byte " + hex(first) + at(start) +
                      " without a status byte before it");
            }
            const int kind = status_ & 0xF0;
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two.
            const std::size_t count = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (end_ - next_ < count) fault("ends inside a channel message" + at(start));
            for (std::size_t i = 0; i < count; ++i)
                if (bytes_[next_ + i] >= 0x80)
                    fault("holds status byte " + hex(bytes_[next_ + i]) + at(next_ + i) +
                          " where a channel message needs a data byte");
            const std::size_t data = next_;
            // Moving on before the return lets the next call resume at the following delta time.
            next_ += count;
            if (kind == 0x90) {
                // The low four bits count channels from 0, so status 0x99 gives channel 10.
                // Velocity 0 is returned too; callers that want sounding notes filter with
                // sounds().
                note = {time_, track_, (status_ & 0x0F) + 1, bytes_[data], bytes_[data + 1]};
                return true;
            }
        }
    }
    return false;
}

void MidiTrackNotes::fault(const std::string& what) const {
    damaged("track " + std::to_string(track_) + " " + what);
}

// A variable-length number: 7 bits a byte, most significant first, the high bit set on all
// bytes but the last; at most four bytes.
std::uint32_t MidiTrackNotes::number(const char* what) {
    // For example, 81 48 gives (1 << 7) | 0x48 = 200. Four bytes yield at most 28 bits, which fit
    // in value.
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

void MidiTrackNotes::skip(std::uint32_t length, const char* what, std::size_t start) {
    // Comparing with the bytes left, rather than adding length to next_ first, avoids a sum that
    // could wrap.
    if (length > end_ - next_)
        fault("ends inside a " + std::string(what) + " of " + std::to_string(length) +
              " data bytes" + at(start));
    next_ += length;
}

MidiLayout readMidiLayout(std::span<const std::uint8_t> bytes) {
    if (!looksLikeMidi(bytes))
        throw MidiError("not a Standard MIDI File (it does not start with MThd)");
    // The fields read below reach up to byte 13, so 14 bytes must be there first.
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

    MidiLayout layout;
    // A header longer than 6 bytes is accepted, and its extra bytes are stepped over here.
    std::size_t next = chunkHeader + headerLength;
    // Counts tracks found, not chunks, so a chunk of another type moves next without using up a
    // declared track.
    while (layout.tracks.size() < tracks) {
        // Cannot wrap: the header and each chunk were checked to fit before next moved past them.
        const std::size_t left = bytes.size() - next;
        const std::string number = std::to_string(layout.tracks.size() + 1);
        if (left == 0)
            damaged("the file ends before track " + number + " of " + std::to_string(tracks));
        if (left < chunkHeader) damaged("a chunk header is cut short" + at(next));
        const std::uint32_t length = bigEndian(bytes, next + 4, 4);
        const bool isTrack = isType(bytes, next, "MTrk");
        if (length > left - chunkHeader)
            damaged((isTrack ? "track " + number : std::string("a chunk")) + " of " +
                    std::to_string(length) + " bytes" + at(next) +
                    " runs past the end of the file");
        if (isTrack) {
            const MidiTrack track{next + chunkHeader, next + chunkHeader + length,
                                  static_cast<int>(layout.tracks.size() + 1)};
            MidiTrackNotes notes(bytes, track);
            MidiNote note;
            // The notes are dropped; the walk is made for its checks, as next() throws on a
            // malformed event.
            while (notes.next(note)) {
            }
            // next() returns false both at the end-of-track event and when the chunk runs out, and
            // ended() tells them apart.
            if (!notes.ended())
                damaged("track " + number + " of " + std::to_string(length) + " bytes" + at(next) +
                        " ends without its end-of-track event");
            layout.tracks.push_back(track);
        }
        next += chunkHeader + length;
    }
    return layout;
}

std::size_t trailingBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < chunkHeader) return 0;
    // The header length is not checked here, so next may lie past the end; the loop condition and
    // the final return both test for that before subtracting.
    std::size_t next = chunkHeader + bigEndian(bytes, 4, 4);
    const std::uint32_t tracks = bytes.size() < chunkHeader + 6 ? 0 : bigEndian(bytes, 10, 2);
    // Chunks up to the last declared track, then whole chunks of any kind (more tracks than
    // declared, chunks of other kinds); what is left forms none.
    std::uint32_t seen = 0;
    while (next <= bytes.size() && bytes.size() - next >= chunkHeader) {
        const std::uint32_t length = bigEndian(bytes, next + 4, 4);
        if (length > bytes.size() - next - chunkHeader) {
            // An overlong chunk before the last declared track yields 0. After it, the remainder
            // counts from that chunk's header: with 20 bytes left and a stated length of 100, the
            // result is 20.
            if (seen < tracks) return 0;
            break;
        }
        if (seen < tracks && isType(bytes, next, "MTrk")) ++seen;
        next += chunkHeader + length;
    }
    return next <= bytes.size() ? bytes.size() - next : 0;
}

MidiNotes readMidiNotes(std::span<const std::uint8_t> bytes) {
    const MidiLayout layout = readMidiLayout(bytes);
    MidiNotes notes;
    notes.trackCount = static_cast<int>(layout.tracks.size());
    for (const MidiTrack& track : layout.tracks) {
        // A new reader for each track starts time and running status afresh. Events are therefore
        // grouped by track, not merged by time.
        MidiTrackNotes reader(bytes, track);
        MidiNote note;
        while (reader.next(note)) notes.events.push_back(note);
    }
    return notes;
}

}  // namespace tindel::detail
