/*
 * Turns note-ons into pitch bytes: chosenTrack settles the track, a filter keeps the sounding
 * notes that match, and a sort by time lets a single walk emit them. Nothing is kept between
 * calls. An empty result is no error here; describeNoNotes words it from the same choice.
 */
#include "pitches.h"

#include <algorithm>

namespace {

bool sounds(const noteEvent& event) { return event.velocity > 0; }

}  // namespace

int chosenTrack(const std::vector<noteEvent>& events, const noteChoice& choice) {
    if (choice.track != 0 || choice.channel != 0) return choice.track;
    int first = 0;
    // Looks for the smallest track number, so events need not come grouped by track.
    for (const noteEvent& event : events)
        if (sounds(event) && (first == 0 || event.track < first)) first = event.track;
    return first;
}

std::vector<unsigned char> selectPitches(const std::vector<noteEvent>& events,
                                         const noteChoice& choice) {
    int track = chosenTrack(events, choice);
    // Track 0 with a channel means no track filter; without one it means nothing sounds.
    if (track == 0 && choice.channel == 0) return {};
    std::vector<noteEvent> kept;
    for (const noteEvent& event : events) {
        if (!sounds(event)) continue;
        if (track != 0 && event.track != track) continue;
        if (choice.channel != 0 && event.channel != choice.channel) continue;
        kept.push_back(event);
    }
    // Stable, so that simultaneous notes keep the order in which the file lists them.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const noteEvent& a, const noteEvent& b) { return a.time < b.time; });
    std::vector<unsigned char> pitches;
    size_t i = 0;
    while (i < kept.size()) {
        size_t end = i + 1;
        if (choice.highest) {
            int top = kept[i].note;
            // The sort made equal times adjacent, so 60, 67, 64 at one tick yield the single byte
            // 67.
            while (end < kept.size() && kept[end].time == kept[i].time) {
                top = std::max(top, kept[end].note);
                ++end;
            }
            pitches.push_back(static_cast<unsigned char>(top));
        } else {
            pitches.push_back(static_cast<unsigned char>(kept[i].note));
        }
        // Without highest, end is still i + 1, so each note gets its own byte.
        i = end;
    }
    return pitches;
}

std::string describeNoNotes(const noteChoice& choice) {
    std::string text = "no notes";
    if (choice.channel != 0) text += " on channel " + std::to_string(choice.channel);
    if (choice.track != 0) text += " in track " + std::to_string(choice.track);
    return text;
}
