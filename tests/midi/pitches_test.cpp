// Choice of the melody among the note-ons of files built from lists of note-ons.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "midi/pitches.h"
#include "smfWriter.h"

namespace {

using tindel::detail::MidiChoice;
using tindel::detail::MidiError;
using tindel::detail::MidiNote;
using bytes = std::vector<std::uint8_t>;
constexpr std::nullopt_t none = std::nullopt;

// The bytes of a format-1 file holding the note-ons of events, each in its track (as many
// tracks as the highest track named), in time order within each track, equal times in list
// order.
bytes fileOf(std::vector<MidiNote> events) {
    std::stable_sort(events.begin(), events.end(),
                     [](const MidiNote& a, const MidiNote& b) { return a.time < b.time; });
    int tracks = 1;
    for (const MidiNote& e : events) tracks = std::max(tracks, e.track);
    std::vector<std::string> bodies(static_cast<std::size_t>(tracks));
    std::vector<std::int64_t> times(bodies.size(), 0);
    for (const MidiNote& e : events) {
        const std::size_t t = static_cast<std::size_t>(e.track - 1);
        bodies[t] += smfEvent(e.time - times[t], {0x90 + e.channel - 1, e.note, e.velocity});
        times[t] = e.time;
    }
    return bytesOf(smfFile(1, 96, bodies));
}

std::vector<std::uint8_t> select(const std::vector<MidiNote>& events, const MidiChoice& choice,
                                 std::size_t maxNotes = SIZE_MAX) {
    const bytes file = fileOf(events);
    return tindel::detail::selectPitches(file, tindel::detail::readMidiLayout(file), choice,
                                         maxNotes);
}

int chosenTrack(const std::vector<MidiNote>& events, const MidiChoice& choice) {
    const bytes file = fileOf(events);
    return tindel::detail::chosenTrack(file, tindel::detail::readMidiLayout(file), choice);
}

std::string describeNoNotes(const std::vector<MidiNote>& events, const MidiChoice& choice) {
    const bytes file = fileOf(events);
    return tindel::detail::describeNoNotes(file, tindel::detail::readMidiLayout(file), choice);
}

// Track 1 sounds no note (only a note-off written as velocity 0), track 2 only drums on channel
// 10, so the first track with melodic notes is 3, listed after track 4 as a merged list may have
// it. Track 3 has a chord at 10 (one of its notes a drum), channel 2 appears in tracks 3 and 4,
// and track 4's events are listed out of time order (its file puts them in order).
const std::vector<MidiNote> events = {
    {0, 1, 1, 50, 0},
    {0, 2, 10, 36, 100}, {5, 2, 10, 38, 100},
    {20, 4, 2, 71, 90}, {5, 4, 2, 70, 90}, {10, 4, 1, 99, 90},
    {0, 3, 1, 60, 80}, {10, 3, 1, 64, 80}, {10, 3, 2, 67, 80}, {10, 3, 10, 81, 80},
    {10, 3, 1, 55, 80}, {20, 3, 1, 64, 0}, {30, 3, 1, 62, 80},
};

struct choiceCase {
    const char* name;
    MidiChoice choice;
    bytes expected;
};

TEST(SelectPitches, ChoosesTrackChannelAndChordTop) {
    const std::vector<choiceCase> cases = {
        {"first track with melodic notes", {none, none, false}, {60, 64, 67, 55, 62}},
        {"first track, highest of the chord", {none, none, true}, {60, 67, 62}},
        {"named track, sorted by time", {4, none, false}, {70, 99, 71}},
        {"channel across tracks in time order", {none, 2, false}, {70, 67, 71}},
        {"channel across tracks, highest of each time", {none, 1, true}, {60, 99, 62}},
        {"track and channel", {3, 1, false}, {60, 64, 55, 62}},
        {"track and channel, highest", {3, 1, true}, {60, 64, 62}},
        {"percussion channel when asked for", {none, 10, false}, {36, 38, 81}},
        {"percussion of one track", {3, 10, true}, {81}},
        {"drum track without a channel", {2, none, false}, {}},
        {"track with only a note-off", {1, none, false}, {}},
        {"channel without notes", {none, 9, false}, {}},
        {"track absent from the list", {7, none, true}, {}},
    };
    for (const choiceCase& c : cases)
        EXPECT_EQ(select(events, c.choice), c.expected) << c.name;
}

TEST(SelectPitches, EqualTimesKeepListOrderAndSeparateOnsetsStaySeparate) {
    // Repeated pitches at distinct times are all kept; highest only merges equal times.
    const std::vector<MidiNote> line = {
        {0, 2, 1, 72, 1}, {0, 2, 1, 48, 1}, {1, 2, 1, 48, 1}, {2, 2, 1, 48, 1}, {2, 2, 1, 127, 1},
    };
    EXPECT_EQ(select(line, {}), (bytes{72, 48, 48, 48, 127}));
    MidiChoice highest;
    highest.highest = true;
    EXPECT_EQ(select(line, highest), (bytes{72, 48, 127}));
    EXPECT_EQ(select({}, highest), bytes{});
}

TEST(SelectPitches, MoreNotesThanTheLimitAreRefusedWhateverTheChoice) {
    // The limit counts the melody's notes: the chord tops, not the notes struck.
    MidiChoice highest;
    highest.highest = true;
    EXPECT_EQ(select(events, {}, 5), (bytes{60, 64, 67, 55, 62}));
    EXPECT_EQ(select(events, highest, 3), (bytes{60, 67, 62}));
    try {
        select(events, {}, 4);
        ADD_FAILURE() << "five notes passed a limit of four";
    } catch (const MidiError& error) {
        EXPECT_STREQ(error.what(), "longer than 4 notes");
    }
    EXPECT_THROW(select(events, {none, 1, true}, 2), MidiError);
}

TEST(ChosenTrack, FirstMelodicTrackUnlessTrackOrChannelGiven) {
    EXPECT_EQ(chosenTrack(events, {}), 3);
    EXPECT_EQ(chosenTrack(events, {4, none, false}), 4);
    EXPECT_EQ(chosenTrack(events, {none, 2, false}), 0);
    EXPECT_EQ(chosenTrack({{0, 1, 1, 60, 0}}, {}), 0);
    EXPECT_EQ(chosenTrack({{0, 1, 10, 60, 90}}, {}), 0);
}

TEST(DescribeNoNotes, NamesWhatWasChosenAndLeftOutPercussion) {
    EXPECT_EQ(describeNoNotes({}, {}), "no notes");
    EXPECT_EQ(describeNoNotes(events, {1, none, false}), "no notes in track 1");
    EXPECT_EQ(describeNoNotes(events, {2, 3, true}), "no notes on channel 3 in track 2");
    EXPECT_EQ(describeNoNotes(events, {2, none, false}),
              "no notes in track 2 apart from percussion on channel 10");
    EXPECT_EQ(describeNoNotes({{0, 1, 10, 36, 90}}, {}),
              "no notes apart from percussion on channel 10");
}

}  // namespace
