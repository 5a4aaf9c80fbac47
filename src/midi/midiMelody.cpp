/*
 * Turns the bytes of a Standard MIDI File into pitches, a warning or a table of channels, with the
 * parsing left to the reader and the pitch selection. The melody and the table both begin with
 * readMidiLayout, whose tracks then guide a second pass over the same bytes. No state is kept
 * between calls.
 */
#include "midi/midiMelody.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

#include "midi/pitches.h"
#include "midi/smfReader.h"

namespace tindel::detail {

bool looksLikeMidi(std::span<const std::uint8_t> bytes) {
    // The size is tested first, so that a span shorter than four bytes is never indexed.
    return bytes.size() >= 4 && bytes[0] == 'M' && bytes[1] == 'T' && bytes[2] == 'h' &&
           bytes[3] == 'd';
}

std::vector<std::uint8_t> readMidiMelody(std::span<const std::uint8_t> bytes,
                                         const MidiChoice& choice, std::size_t maxNotes) {
    // Both range checks come before the bytes are read, so a choice out of range gives
    // std::invalid_argument even when the file is damaged too.
    if (choice.track && *choice.track < 1)
        throw std::invalid_argument("track " + std::to_string(*choice.track) + " is below 1");
    if (choice.channel && (*choice.channel < 1 || *choice.channel > 16))
        throw std::invalid_argument("channel " + std::to_string(*choice.channel) +
                                    " is outside 1..16");
    const MidiLayout layout = readMidiLayout(bytes);
    const int trackCount = static_cast<int>(layout.tracks.size());
    // This bound has to wait for the layout: track 3 of a file with two tracks passes the check
    // above and fails here.
    if (choice.track && *choice.track > trackCount)
        throw MidiError("no track " + std::to_string(*choice.track) + ": the last track is " +
                        std::to_string(trackCount));
    std::vector<std::uint8_t> pitches = selectPitches(bytes, layout, choice, maxNotes);
    // An empty melody is an error, so a caller never gets an empty vector back; the bytes are gone
    // over again for the reason only in this case.
    if (pitches.empty()) throw MidiError(describeNoNotes(bytes, layout, choice));
    return pitches;
}

std::string midiFileWarning(std::span<const std::uint8_t> bytes) {
    const std::size_t trailing = trailingBytes(bytes);
    if (trailing == 0) return "";
    if (trailing == 1) return "1 byte after the last track does not form a whole chunk";
    return std::to_string(trailing) + " bytes after the last track do not form whole chunks";
}

std::vector<MidiChannelSummary> listMidiChannels(std::span<const std::uint8_t> bytes) {
    const MidiLayout layout = readMidiLayout(bytes);
    // Keyed by track and channel, so that the summaries come out in that order.
    std::map<std::pair<int, int>, MidiChannelSummary> channels;
    for (const MidiTrack& track : layout.tracks) {
        MidiTrackNotes notes(bytes, track);
        MidiNote event;
        while (notes.next(event)) {
            // Skipped before the map is touched, so a channel without a sounding note gets no
            // summary.
            if (!sounds(event)) continue;
            // try_emplace leaves an existing summary alone. A new one starts at count 0 with its
            // first note as both bounds, so notes 60, 64, 55 end as count 3, lowest 55, highest
            // 64.
            MidiChannelSummary& summary =
                channels.try_emplace({event.track, event.channel},
                                     MidiChannelSummary{event.track, event.channel, 0, event.note,
                                                        event.note})
                    .first->second;
            ++summary.notes;
            summary.lowest = std::min(summary.lowest, event.note);
            summary.highest = std::max(summary.highest, event.note);
        }
    }
    std::vector<MidiChannelSummary> list;
    for (const auto& entry : channels) list.push_back(entry.second);
    return list;
}

}  // namespace tindel::detail
