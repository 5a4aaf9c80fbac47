// Choice of the melody from lists of note-ons, without files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pitches.h"

namespace {

using bytes = std::vector<unsigned char>;

// Track 1 sounds no note (only a note-off written as velocity 0), so the first track with
// notes is 3, listed after track 4 as a merged list may have it. Track 3 has a chord at 10,
// channel 2 appears in tracks 3 and 4, and track 4's events are out of time order.
const std::vector<noteEvent> events = {
    {0, 1, 1, 50, 0},
    {20, 4, 2, 71, 90}, {5, 4, 2, 70, 90}, {10, 4, 1, 99, 90},
    {0, 3, 1, 60, 80}, {10, 3, 1, 64, 80}, {10, 3, 2, 67, 80}, {10, 3, 1, 55, 80},
    {20, 3, 1, 64, 0}, {30, 3, 1, 62, 80},
};

struct choiceCase {
    const char* name;
    noteChoice choice;
    bytes expected;
};

TEST(SelectPitches, ChoosesTrackChannelAndChordTop) {
    const std::vector<choiceCase> cases = {
        {"first track with notes", {0, 0, false}, {60, 64, 67, 55, 62}},
        {"first track, highest of the chord", {0, 0, true}, {60, 67, 62}},
        {"named track, sorted by time", {4, 0, false}, {70, 99, 71}},
        {"channel across tracks in time order", {0, 2, false}, {70, 67, 71}},
        {"channel across tracks, highest of each time", {0, 1, true}, {60, 99, 62}},
        {"track and channel", {3, 1, false}, {60, 64, 55, 62}},
        {"track and channel, highest", {3, 1, true}, {60, 64, 62}},
        {"track with only a note-off", {1, 0, false}, {}},
        {"channel without notes", {0, 9, false}, {}},
        {"track absent from the list", {7, 0, true}, {}},
    };
    for (const choiceCase& c : cases)
        EXPECT_EQ(selectPitches(events, c.choice), c.expected) << c.name;
}

TEST(SelectPitches, EqualTimesKeepListOrderAndSeparateOnsetsStaySeparate) {
    // Repeated pitches at distinct times are all kept; --highest only merges equal times.
    const std::vector<noteEvent> line = {
        {0, 2, 1, 72, 1}, {0, 2, 1, 48, 1}, {1, 2, 1, 48, 1}, {2, 2, 1, 48, 1}, {2, 2, 1, 127, 1},
    };
    EXPECT_EQ(selectPitches(line, {}), (bytes{72, 48, 48, 48, 127}));
    noteChoice highest;
    highest.highest = true;
    EXPECT_EQ(selectPitches(line, highest), (bytes{72, 48, 127}));
    EXPECT_EQ(selectPitches({}, highest), bytes{});
}

TEST(ChosenTrack, FirstSoundingTrackUnlessTrackOrChannelGiven) {
    EXPECT_EQ(chosenTrack(events, {}), 3);
    EXPECT_EQ(chosenTrack(events, {4, 0, false}), 4);
    EXPECT_EQ(chosenTrack(events, {0, 2, false}), 0);
    EXPECT_EQ(chosenTrack({{0, 1, 1, 60, 0}}, {}), 0);
}

TEST(DescribeNoNotes, NamesWhatWasChosen) {
    EXPECT_EQ(describeNoNotes({}), "no notes");
    EXPECT_EQ(describeNoNotes({2, 0, false}), "no notes in track 2");
    EXPECT_EQ(describeNoNotes({2, 3, true}), "no notes on channel 3 in track 2");
}

}  // namespace
