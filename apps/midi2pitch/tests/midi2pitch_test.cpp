// The built midi2pitch on small MIDI files written by the test.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "smfWriter.h"

namespace {

struct outcome {
    std::string out;
    std::string err;
    int status;
};

// A directory of this process's own, so that two builds may run the tests at once; it is
// removed when the test program ends, so its name is kept where exit does not destroy it.
const std::string& scratchDirectory() {
    static const std::string* path = [] {
        std::string pattern = testing::TempDir() + "midi2pitch_XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) return new std::string(testing::TempDir());
        std::atexit([] { std::filesystem::remove_all(scratchDirectory()); });
        return new std::string(pattern + "/");
    }();
    return *path;
}

std::string tempPath(const std::string& name) { return scratchDirectory() + name; }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string fixture(const std::string& name, const std::string& bytes) {
    std::string path = tempPath(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Runs the program through the shell with the arguments single-quoted; the names used here
// hold no quotes. Each test names its own capture files, so tests may run in parallel. In a
// sanitizer build the leak checker is told to pass over libsmf's own leaks.
outcome run(const std::string& tag, const std::vector<std::string>& args) {
    std::string command = "LSAN_OPTIONS=\"$LSAN_OPTIONS:print_suppressions=0:suppressions=" +
                          std::string(MIDI2PITCH_LSAN_SUPPRESSIONS) + "\" '" MIDI2PITCH_BINARY "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    std::string out = tempPath(tag + ".out"), err = tempPath(tag + ".err");
    command += " </dev/null >'" + out + "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    return {slurp(out), slurp(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// Format 0, one track: channel 1 opens with a C major chord written in running status, ends
// its notes with velocity 0 (also in running status), then channels 2 and 10 enter together
// and channel 1 closes the piece. Deltas of 480 need two bytes.
std::string formatZero() {
    std::string track = smfEvent(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) +
                        smfEvent(0, {0x90, 60, 100}) + smfEvent(0, {64, 100}) +
                        smfEvent(0, {67, 100}) + smfEvent(480, {60, 0}) + smfEvent(0, {64, 0}) +
                        smfEvent(0, {67, 0}) + smfEvent(0, {0x91, 72, 90}) +
                        smfEvent(0, {0x99, 36, 120}) + smfEvent(0, {0xC0, 5}) +
                        smfEvent(480, {0x81, 72, 64}) + smfEvent(0, {0x90, 62, 100}) +
                        smfEvent(480, {0x80, 62, 0});
    return smfFile(0, 480, {track});
}

// Format 1: a conductor track without notes, a melody on channel 1 (track 2) and a bass on
// channel 2 (track 3) that also plays one channel-1 note between the melody's and ends on a
// chord that meets the melody's last note.
std::string formatOne() {
    std::string conductor = smfEvent(0, {0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'}) +
                            smfEvent(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
    std::string melody = smfEvent(0, {0x90, 60, 100}) + smfEvent(1000, {60, 0}) +
                         smfEvent(0, {62, 100}) + smfEvent(1000, {62, 0}) +
                         smfEvent(0, {64, 100}) + smfEvent(1000, {64, 0});
    std::string bass = smfEvent(500, {0x91, 48, 90}) + smfEvent(1000, {0x81, 48, 0}) +
                       smfEvent(0, {0x90, 70, 90}) + smfEvent(0, {0x91, 50, 90}) +
                       smfEvent(500, {0x80, 70, 0}) + smfEvent(0, {0x91, 43, 90}) +
                       smfEvent(0, {47, 90}) + smfEvent(700, {43, 0}) + smfEvent(0, {47, 0});
    return smfFile(1, 480, {conductor, melody, bass});
}

struct runCase {
    const char* tag;
    std::vector<std::string> options;
    std::string expected;
};

void expectCases(const std::string& file, const std::vector<runCase>& cases) {
    for (const runCase& c : cases) {
        std::vector<std::string> args = c.options;
        args.push_back(file);
        outcome result = run(c.tag, args);
        EXPECT_EQ(result.status, 0) << c.tag << ": " << result.err;
        EXPECT_EQ(result.out, c.expected) << c.tag;
        EXPECT_EQ(result.err, "") << c.tag;
    }
}

TEST(Midi2pitch, FormatZeroChannelsAndChords) {
    std::string file = fixture("format0.mid", formatZero());
    expectCases(file, {
        {"f0_all", {}, {60, 64, 67, 72, 36, 62}},
        {"f0_highest", {"--highest"}, {67, 72, 62}},
        {"f0_channel1", {"--channel", "1"}, {60, 64, 67, 62}},
        {"f0_channel1_highest", {"--channel", "1", "--highest"}, {67, 62}},
        {"f0_channel10", {"--channel", "10"}, {36}},
        {"f0_track1_channel2", {"--track", "1", "--channel", "2"}, {72}},
    });
}

TEST(Midi2pitch, FormatOneTracksAndTimeOrderAcrossTracks) {
    std::string file = fixture("format1.mid", formatOne());
    expectCases(file, {
        {"f1_default", {}, {60, 62, 64}},
        {"f1_track2", {"--track", "2"}, {60, 62, 64}},
        {"f1_track3", {"--track", "3"}, {48, 70, 50, 43, 47}},
        {"f1_track3_highest", {"--highest", "--track", "3"}, {48, 70, 47}},
        {"f1_channel1", {"--channel", "1"}, {60, 62, 70, 64}},
        {"f1_channel2", {"--channel", "2"}, {48, 50, 43, 47}},
        {"f1_channel1_highest", {"--channel", "1", "--highest"}, {60, 62, 70, 64}},
        {"f1_track3_channel1", {"--track", "3", "--channel", "1"}, {70}},
    });
}

TEST(Midi2pitch, HighestAcrossTracksOfOneChannel) {
    // Both tracks strike channel 1 at tick 0; the higher note wins whichever track holds it.
    std::string low = smfEvent(0, {0x90, 40, 80}) + smfEvent(96, {0x90, 41, 80});
    std::string high = smfEvent(0, {0x90, 80, 80}) + smfEvent(192, {0x90, 30, 80});
    std::string file = fixture("crossing.mid", smfFile(1, 96, {low, high}));
    expectCases(file, {
        {"cross_all", {"--channel", "1"}, {40, 80, 41, 30}},
        {"cross_highest", {"--channel", "1", "--highest"}, {80, 41, 30}},
    });
}

TEST(Midi2pitch, WritesToTheOutputOperandOrStandardOutput) {
    std::string file = fixture("out.mid", formatOne());
    const std::string melody = {60, 62, 64};

    std::string target = tempPath("out.pitch");
    outcome toFile = run("out_file", {file, target});
    EXPECT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(slurp(target), melody);

    outcome dash = run("out_dash", {"--track", "2", file, "-"});
    EXPECT_EQ(dash.status, 0) << dash.err;
    EXPECT_EQ(dash.out, melody);

    outcome unwritable = run("out_bad", {file, tempPath("no_such_dir/x.pitch")});
    EXPECT_EQ(unwritable.status, 2);
    EXPECT_EQ(unwritable.out, "");
    EXPECT_EQ(unwritable.err.rfind("midi2pitch: cannot write '", 0), 0u) << unwritable.err;
}

// One line on standard error, starting as given, nothing on standard output, status 2.
void expectFailure(const outcome& result, const std::string& start, const std::string& tag) {
    EXPECT_EQ(result.status, 2) << tag;
    EXPECT_EQ(result.out, "") << tag;
    EXPECT_EQ(result.err.rfind(start, 0), 0u) << tag << ": " << result.err;
    ASSERT_FALSE(result.err.empty()) << tag;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << tag << ": " << result.err;
}

TEST(Midi2pitch, UnreadableOrUnparsableFilesFailWithOneLine) {
    std::string whole = formatOne();
    struct badFile {
        const char* tag;
        std::string bytes;
    };
    const std::vector<badFile> files = {
        {"bad_text", "this is not a MIDI file\n"},
        {"bad_empty", ""},
        {"bad_header_only", whole.substr(0, 14)},
        {"bad_cut_track", whole.substr(0, whole.size() - 9)},
        {"bad_header_cut", whole.substr(0, 10)},
        {"bad_status", smfFile(0, 96, {smfEvent(0, {0x90, 60, 90}) + smfEvent(0, {0xF4})})},
        {"bad_running_status", smfFile(0, 96, {smfEvent(0, {60, 90})})},
        {"bad_smpte_timing", smfFile(0, 0xE728, {smfEvent(0, {0x90, 60, 90})})},
        {"bad_format", smfFile(3, 96, {smfEvent(0, {0x90, 60, 90})})},
    };
    for (const badFile& f : files) {
        std::string path = fixture(std::string(f.tag) + ".mid", f.bytes);
        expectFailure(run(f.tag, {path}), "midi2pitch: cannot parse '" + path + "': ", f.tag);
    }
    std::string missing = tempPath("missing.mid");
    expectFailure(run("bad_missing", {missing}), "midi2pitch: cannot read '" + missing + "': ",
                  "missing");
}

TEST(Midi2pitch, ForeignChunksAreSkipped) {
    // A reader must step over chunks of unknown type; the track after it still counts.
    std::string plain = smfFile(0, 96, {smfEvent(0, {0x90, 61, 90})});
    std::string file = fixture("foreign.mid", plain.substr(0, 14) + "XFIL" +
                                                  std::string{0, 0, 0, 3} + "abc" +
                                                  plain.substr(14));
    expectCases(file, {{"foreign", {}, {61}}});
}

TEST(Midi2pitch, TracksOrChannelsWithoutNotesFail) {
    std::string file = fixture("empty_parts.mid", formatOne());
    expectFailure(run("none_conductor", {"--track", "1", file}),
                  "midi2pitch: no notes in track 1 in '" + file + "'", "conductor");
    expectFailure(run("none_channel", {"--channel", "16", file}),
                  "midi2pitch: no notes on channel 16 in '" + file + "'", "channel");
    expectFailure(run("none_track", {"--track", "4", file}),
                  "midi2pitch: '" + file + "' has 3 track(s), no track 4", "no track");
    std::string silent = fixture("silent.mid", smfFile(0, 96, {smfEvent(0, {0x90, 60, 0})}));
    expectFailure(run("none_silent", {silent}), "midi2pitch: no notes in '" + silent + "'",
                  "silent");
}

TEST(Midi2pitch, UsageErrorsPrintTheUsageLine) {
    std::string file = fixture("usage.mid", formatZero());
    const std::string usage =
        "usage: midi2pitch [--track N] [--channel N] [--highest] input.mid [output]\n";
    const std::vector<std::vector<std::string>> argLists = {
        {},
        {"--track"},
        {file, "--track"},
        {"--track", "0", file},
        {"--track", "x", file},
        {"--channel", "17", file},
        {"--channel", "-1", file},
        {"--verbose", file},
        {file, tempPath("a"), tempPath("b")},
    };
    for (size_t i = 0; i < argLists.size(); ++i) {
        outcome result = run("usage" + std::to_string(i), argLists[i]);
        EXPECT_EQ(result.status, 2) << "case " << i;
        EXPECT_EQ(result.err, usage) << "case " << i;
        EXPECT_EQ(result.out, "") << "case " << i;
    }
}

}  // namespace
