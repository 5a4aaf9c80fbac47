#include "midi/pitches.h"

#include <algorithm>
#include <queue>

namespace tindel::detail {

namespace {

// A sounding note of the chosen channel, or of any melodic channel when none is chosen.
bool onChosenChannel(const MidiNote& event, const MidiChoice& choice) {
    if (!sounds(event)) return false;
    return choice.channel ? event.channel == *choice.channel : event.channel != percussionChannel;
}

// Calls keep with each sounding note-on of choice in track (0: every track), in time order,
// equal times in file order. The tracks of a file are each in time order, so that every track
// is merged as it is read: one note per track is held, never the whole list.
template <class Keep>
void forEachChosen(std::span<const std::uint8_t> bytes, const MidiLayout& layout, int track,
                   const MidiChoice& choice, Keep keep) {
    struct Head {
        MidiTrackNotes notes;
        MidiNote note;
    };
    std::vector<Head> heads;
    for (const MidiTrack& each : layout.tracks) {
        if (track != 0 && each.number != track) continue;
        Head head{MidiTrackNotes(bytes, each), {}};
        while (head.notes.next(head.note))
            if (onChosenChannel(head.note, choice)) {
                heads.push_back(head);
                break;
            }
    }
    // The head of least time first, of the earlier track among equal times.
    const auto later = [&heads](std::size_t a, std::size_t b) {
        const MidiNote& x = heads[a].note;
        const MidiNote& y = heads[b].note;
        return x.time != y.time ? x.time > y.time : x.track > y.track;
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> order(later);
    for (std::size_t i = 0; i < heads.size(); ++i) order.push(i);
    while (!order.empty()) {
        const std::size_t i = order.top();
        order.pop();
        keep(heads[i].note);
        Head& head = heads[i];
        while (head.notes.next(head.note))
            if (onChosenChannel(head.note, choice)) {
                order.push(i);
                break;
            }
    }
}

// Calls emit with each pitch of the melody of choice in track, in order.
template <class Emit>
void forEachPitch(std::span<const std::uint8_t> bytes, const MidiLayout& layout, int track,
                  const MidiChoice& choice, Emit emit) {
    if (!choice.highest) {
        forEachChosen(bytes, layout, track, choice, [&](const MidiNote& note) {
            emit(static_cast<std::uint8_t>(note.note));
        });
        return;
    }
    bool held = false;
    std::int64_t time = 0;
    int pitch = 0;
    forEachChosen(bytes, layout, track, choice, [&](const MidiNote& note) {
        if (held && note.time == time) {
            pitch = std::max(pitch, note.note);
            return;
        }
        if (held) emit(static_cast<std::uint8_t>(pitch));
        held = true;
        time = note.time;
        pitch = note.note;
    });
    if (held) emit(static_cast<std::uint8_t>(pitch));
}

}  // namespace

int chosenTrack(std::span<const std::uint8_t> bytes, const MidiLayout& layout,
                const MidiChoice& choice) {
    if (choice.track) return *choice.track;
    if (choice.channel) return 0;
    for (const MidiTrack& track : layout.tracks) {
        MidiTrackNotes notes(bytes, track);
        MidiNote note;
        while (notes.next(note))
            if (onChosenChannel(note, choice)) return track.number;
    }
    return 0;
}

std::vector<std::uint8_t> selectPitches(std::span<const std::uint8_t> bytes,
                                        const MidiLayout& layout, const MidiChoice& choice,
                                        std::size_t maxNotes) {
    const int track = chosenTrack(bytes, layout, choice);
    if (track == 0 && !choice.channel) return {};
    std::size_t count = 0;
    forEachPitch(bytes, layout, track, choice, [&count](std::uint8_t) { ++count; });
    if (count > maxNotes) throw MidiError("longer than " + std::to_string(maxNotes) + " notes");
    std::vector<std::uint8_t> pitches;
    pitches.reserve(count);
    forEachPitch(bytes, layout, track, choice,
                 [&pitches](std::uint8_t pitch) { pitches.push_back(pitch); });
    return pitches;
}

std::string describeNoNotes(std::span<const std::uint8_t> bytes, const MidiLayout& layout,
                            const MidiChoice& choice) {
    std::string text = "no notes";
    if (choice.channel) text += " on channel " + std::to_string(*choice.channel);
    if (choice.track) text += " in track " + std::to_string(*choice.track);
    if (choice.channel) return text;
    for (const MidiTrack& track : layout.tracks) {
        if (choice.track && track.number != *choice.track) continue;
        MidiTrackNotes notes(bytes, track);
        MidiNote note;
        while (notes.next(note))
            if (sounds(note) && note.channel == percussionChannel)
                return text + " apart from percussion on channel 10";
    }
    return text;
}

}  // namespace tindel::detail
