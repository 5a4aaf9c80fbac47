// The midi library's surface on whole files: the melody under each choice, the refusals, and
// the listing of tracks and channels.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/midiMelody.h"
#include "midiFixtures.h"
#include "smfWriter.h"

namespace {

using tindel::detail::MidiChoice;
using tindel::detail::MidiError;
using bytes = std::vector<std::uint8_t>;
constexpr std::nullopt_t none = std::nullopt;

// Only a MidiError is turned into text, and an empty result means the file was read; an exception
// that is not a MidiError leaves the helper and fails the calling test.
std::string refusal(const std::string& file, const MidiChoice& choice) {
    try {
        tindel::detail::readMidiMelody(bytesOf(file), choice);
    } catch (const MidiError& error) {
        return error.what();
    }
    return "";
}

TEST(ReadMidiMelody, PercussionIsLeftOutUnlessItsChannelIsChosen) {
    // The listing test below gives this file notes on channels 1, 2 and 10 of one track, so the
    // default melody merges the two melodic channels and drops only note 36.
    EXPECT_EQ(tindel::detail::readMidiMelody(bytesOf(formatZero())), (bytes{60, 64, 67, 72, 62}));
    EXPECT_EQ(tindel::detail::readMidiMelody(bytesOf(formatZero()), {none, 10, false}), bytes{36});
    const std::string file = everyEventKind();
    // Track 2 is the first with melodic notes; its second event on 60 has velocity 0 and adds
    // nothing.
    EXPECT_EQ(tindel::detail::readMidiMelody(bytesOf(file)), (bytes{60, 62, 64, 65}));
    EXPECT_EQ(tindel::detail::readMidiMelody(bytesOf(file), {3, 10, false}), (bytes{36, 38}));
    EXPECT_EQ(refusal(file, {3, none, false}),
              "no notes in track 3 apart from percussion on channel 10");
    // Status 0x99 is a note-on whose low four bits hold 9, which is channel 10 when counted from
    // 1.
    const std::string drumsOnly = smfFile(0, 96, {smfEvent(0, {0x99, 36, 90})});
    EXPECT_EQ(refusal(drumsOnly, {}), "no notes apart from percussion on channel 10");
}

TEST(ReadMidiMelody, ChoicesOutsideTheFileAreRefused) {
    const std::string file = formatOne();
    EXPECT_EQ(refusal(file, {4, none, false}), "no track 4: the last track is 3");
    EXPECT_EQ(refusal(file, {1, none, false}), "no notes in track 1");
    EXPECT_EQ(refusal(file, {none, 16, true}), "no notes on channel 16");
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(refusal(file.substr(0, 30), {}).rfind("damaged MIDI file: ", 0), 0u);
    // Tracks count from 1 and channels run from 1 to 16, so these numbers fit no file and raise
    // std::invalid_argument, while a valid number that this file lacks gives a MidiError.
    for (const MidiChoice& wrong : {MidiChoice{0, none, false}, MidiChoice{none, 0, false},
                                    MidiChoice{none, 17, false}})
        EXPECT_THROW(tindel::detail::readMidiMelody(bytesOf(file), wrong), std::invalid_argument);
}

TEST(ListMidiChannels, EachTrackAndChannelWithNotesInOrder) {
    using summary = std::vector<long long>;
    auto listed = [](const std::string& file) {
        std::vector<summary> rows;
        for (const tindel::detail::MidiChannelSummary& c : tindel::detail::listMidiChannels(bytesOf(file)))
            rows.push_back({c.track, c.channel, static_cast<long long>(c.notes), c.lowest,
                            c.highest});
        return rows;
    };
    EXPECT_EQ(listed(formatZero()),
              (std::vector<summary>{{1, 1, 4, 60, 67}, {1, 2, 1, 72, 72}, {1, 10, 1, 36, 36}}));
    EXPECT_EQ(listed(formatOne()),
              (std::vector<summary>{{2, 1, 3, 60, 64}, {3, 1, 1, 70, 70}, {3, 2, 4, 43, 50}}));
    // A note-on of velocity 0 sounds nothing, so its channel gets no row, and an empty listing is
    // a result rather than an error.
    EXPECT_EQ(listed(smfFile(0, 96, {smfEvent(0, {0x90, 60, 0})})), std::vector<summary>{});
    EXPECT_THROW(tindel::detail::listMidiChannels(bytesOf(formatOne().substr(0, 40))), MidiError);
}

// Damage after the last declared track leaves the melody whole and is told in one phrase;
// whole chunks there (more tracks, chunks of other kinds) are no damage.
TEST(MidiFileWarning, BytesAfterTheLastTrackThatFormNoWholeChunk) {
    const std::string file = formatOne();
    const std::string foreign = smfChunk("XFIL", "abc");
    // The count starts after the last whole chunk: behind the 11-byte foreign chunk a lone newline
    // is 1 byte, not 12. The final case declares 9 data bytes but has 3, so its 8 header bytes and
    // those 3 make 11.
    struct Case {
        const char* name;
        std::string bytes;
        std::string warning;
    } cases[] = {
        {"sound", file, ""},
        {"a whole foreign chunk", file + foreign, ""},
        {"a whole extra track", file + smfChunk("MTrk", smfEvent(0, {0xFF, 0x2F, 0})), ""},
        {"a chunk header cut", file + "MTrk\x7F", "5 bytes after the last track do not form whole chunks"},
        {"one byte", file + foreign + "\n", "1 byte after the last track does not form a whole chunk"},
        {"a chunk past the end", file + foreign + "MTrk" + std::string{0, 0, 0, 9} + "abc",
         "11 bytes after the last track do not form whole chunks"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tindel::detail::readMidiMelody(bytesOf(c.bytes)), (bytes{60, 62, 64})) << c.name;
        EXPECT_EQ(tindel::detail::midiFileWarning(bytesOf(c.bytes)), c.warning) << c.name;
    }
}

TEST(LooksLikeMidi, OnlyTheHeaderTypeCounts) {
    // Four bytes are enough, with no length or body behind them, so a true result does not promise
    // that the file can be read.
    EXPECT_TRUE(tindel::detail::looksLikeMidi(bytesOf("MThd")));
    EXPECT_TRUE(tindel::detail::looksLikeMidi(bytesOf(formatOne())));
    EXPECT_FALSE(tindel::detail::looksLikeMidi(bytesOf("MTh")));
    EXPECT_FALSE(tindel::detail::looksLikeMidi(bytesOf("RIFF....RMID")));
    EXPECT_FALSE(tindel::detail::looksLikeMidi(bytes{}));
}

}  // namespace
