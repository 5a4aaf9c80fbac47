#include "midi/pitches.h"

#include <algorithm>

namespace tindel::detail {

namespace {

// A sounding note of the chosen channel, or of any melodic channel when none is chosen.
bool onChosenChannel(const MidiNote& event, const MidiChoice& choice) {
    if (!sounds(event)) return false;
    return choice.channel ? event.channel == *choice.channel : event.channel != percussionChannel;
}

}  // namespace

int chosenTrack(const std::vector<MidiNote>& events, const MidiChoice& choice) {
    if (choice.track) return *choice.track;
    if (choice.channel) return 0;
    int first = 0;
    for (const MidiNote& event : events)
        if (onChosenChannel(event, choice) && (first == 0 || event.track < first))
            first = event.track;
    return first;
}

std::vector<std::uint8_t> selectPitches(const std::vector<MidiNote>& events,
                                        const MidiChoice& choice) {
    const int track = chosenTrack(events, choice);
    if (track == 0 && !choice.channel) return {};
    std::vector<MidiNote> kept;
    for (const MidiNote& event : events)
        if (onChosenChannel(event, choice) && (track == 0 || event.track == track))
            kept.push_back(event);
    // Stable, so that simultaneous notes keep the order in which the file lists them.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const MidiNote& a, const MidiNote& b) { return a.time < b.time; });
    std::vector<std::uint8_t> pitches;
    std::size_t i = 0;
    while (i < kept.size()) {
        std::size_t end = i + 1;
        int pitch = kept[i].note;
        if (choice.highest) {
            while (end < kept.size() && kept[end].time == kept[i].time) {
                pitch = std::max(pitch, kept[end].note);
                ++end;
            }
        }
        pitches.push_back(static_cast<std::uint8_t>(pitch));
        i = end;
    }
    return pitches;
}

std::string describeNoNotes(const std::vector<MidiNote>& events, const MidiChoice& choice) {
    std::string text = "no notes";
    if (choice.channel) text += " on channel " + std::to_string(*choice.channel);
    if (choice.track) text += " in track " + std::to_string(*choice.track);
    if (!choice.channel) {
        for (const MidiNote& event : events)
            if (sounds(event) && event.channel == percussionChannel &&
                (!choice.track || event.track == *choice.track))
                return text + " apart from percussion on channel 10";
    }
    return text;
}

}  // namespace tindel::detail
