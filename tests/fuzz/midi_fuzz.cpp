// Fuzzes the MIDI reader on arbitrary bytes: every input must be read or refused with MidiError,
// never crash, read past its end or throw anything else; and a file that is read must agree with
// itself: each track and channel of the listing gives a melody of exactly its notes, and the
// default melody is the first listed track's notes off the percussion channel.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

#include "midi/midiMelody.h"
#include "require.h"

namespace {

// The melody of choice, or nothing when the reader refuses the file or the choice.
std::optional<std::vector<std::uint8_t>> melody(std::span<const std::uint8_t> bytes,
                                                const tindel::detail::MidiChoice& choice) {
    try {
        return tindel::detail::readMidiMelody(bytes, choice);
    } catch (const tindel::detail::MidiError&) {
        return std::nullopt;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    std::vector<tindel::detail::MidiChannelSummary> channels;
    try {
        channels = tindel::detail::listMidiChannels(bytes);
    } catch (const tindel::detail::MidiError&) {
        require(!melody(bytes, {}) && !melody(bytes, {std::nullopt, 10, true}),
                "a melody from a file the listing refuses");
        return 0;
    }

    int firstTrack = 0;
    std::size_t firstTrackNotes = 0;
    for (const tindel::detail::MidiChannelSummary& c : channels) {
        if (c.channel == 10) continue;
        if (firstTrack == 0) firstTrack = c.track;
        if (c.track == firstTrack) firstTrackNotes += c.notes;
    }
    const auto fallback = melody(bytes, {});
    require(fallback.has_value() == (firstTrack != 0), "default melody present iff listed");
    require(!fallback || fallback->size() == firstTrackNotes, "default melody length");

    for (const tindel::detail::MidiChannelSummary& c : channels) {
        require(c.notes > 0 && c.lowest <= c.highest && c.highest < 128, "summary in range");
        const auto all = melody(bytes, {c.track, c.channel, false});
        require(all && all->size() == c.notes, "channel melody length");
        const auto [low, high] = std::minmax_element(all->begin(), all->end());
        require(*low == c.lowest && *high == c.highest, "channel melody range");
        const auto tops = melody(bytes, {c.track, c.channel, true});
        require(tops && !tops->empty() && tops->size() <= c.notes, "chord tops length");
        require(*std::max_element(tops->begin(), tops->end()) == c.highest, "chord tops range");
    }
    return 0;
}
