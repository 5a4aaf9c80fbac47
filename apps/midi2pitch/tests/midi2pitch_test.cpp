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

#include "midi/midiFixtures.h"
#include "midi/smfWriter.h"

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
// hold no quotes. Each test names its own capture files, so tests may run in parallel.
outcome run(const std::string& tag, const std::vector<std::string>& args) {
    std::string command = "'" MIDI2PITCH_BINARY "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    std::string out = tempPath(tag + ".out"), err = tempPath(tag + ".err");
    command += " </dev/null >'" + out + "' 2>'" + err + "'";
    int raw = std::system(command.c_str());
    return {slurp(out), slurp(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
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
        {"f0_all_but_percussion", {}, {60, 64, 67, 72, 62}},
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

    // The melody never replaces its own input, under any name for it.
    outcome over = run("out_over", {file, scratchDirectory() + "./out.mid"});
    EXPECT_EQ(over.status, 2);
    EXPECT_EQ(over.err, "midi2pitch: will not write the melody over its input '" + file + "'\n");
    EXPECT_EQ(slurp(file), formatOne());
}

// One line on standard error, starting as given, nothing on standard output, status 2.
void expectFailure(const outcome& result, const std::string& start, const std::string& tag) {
    EXPECT_EQ(result.status, 2) << tag;
    EXPECT_EQ(result.out, "") << tag;
    EXPECT_EQ(result.err.rfind(start, 0), 0u) << tag << ": " << result.err;
    ASSERT_FALSE(result.err.empty()) << tag;
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << tag << ": " << result.err;
}

TEST(Midi2pitch, UnreadableOrDamagedFilesFailWithOneLine) {
    std::string whole = formatOne();
    struct badFile {
        const char* tag;
        std::string bytes;
        std::string reason;
    };
    const std::vector<badFile> files = {
        {"bad_text", "this is not a MIDI file\n",
         "not a Standard MIDI File (it does not start with MThd)"},
        {"bad_empty", "", "not a Standard MIDI File (it does not start with MThd)"},
        {"bad_header_only", whole.substr(0, 14), "damaged MIDI file: the file ends before track 1 of 3"},
        {"bad_cut_track", whole.substr(0, whole.size() - 9),
         "damaged MIDI file: track 3 of 41 bytes at byte 76 runs past the end of the file"},
        {"bad_header_cut", whole.substr(0, 10), "damaged MIDI file: the header chunk is cut short"},
        {"bad_status", smfFile(0, 96, {smfEvent(0, {0x90, 60, 90}) + smfEvent(0, {0xF4})}),
         "damaged MIDI file: track 1 holds status byte 0xF4 at byte 27, which has no place in a "
         "MIDI file"},
        {"bad_running_status", smfFile(0, 96, {smfEvent(0, {60, 90})}),
         "damaged MIDI file: track 1 starts with data byte 0x3C at byte 23 without a status byte "
         "before it"},
        {"bad_smpte_timing", smfFile(0, 0xE728, {smfEvent(0, {0x90, 60, 90})}),
         "unsupported MIDI file: SMPTE time code division"},
        {"bad_format", smfFile(3, 96, {smfEvent(0, {0x90, 60, 90})}),
         "damaged MIDI file: unknown format 3"},
    };
    for (const badFile& f : files) {
        std::string path = fixture(std::string(f.tag) + ".mid", f.bytes);
        outcome result = run(f.tag, {path});
        EXPECT_EQ(result.status, 2) << f.tag;
        EXPECT_EQ(result.out, "") << f.tag;
        EXPECT_EQ(result.err, "midi2pitch: '" + path + "': " + f.reason + "\n") << f.tag;
    }
    std::string missing = tempPath("missing.mid");
    outcome absent = run("bad_missing", {missing});
    EXPECT_EQ(absent.status, 2);
    EXPECT_EQ(absent.err, "midi2pitch: cannot read '" + missing + "': No such file or directory\n");
    outcome folder = run("bad_folder", {scratchDirectory()});
    EXPECT_EQ(folder.err, "midi2pitch: cannot read '" + scratchDirectory() + "': Is a directory\n");
    // An endless stream that is no MIDI file is refused after its first bytes.
    expectFailure(run("bad_stream", {"/dev/zero"}), "midi2pitch: '/dev/zero': not a Standard",
                  "stream");
}

TEST(Midi2pitch, EveryCutOfAFileEndsWithOneLine) {
    // The crash this guards against: a cut file made the reader abort with status 134.
    const std::string whole = everyEventKind();
    const std::string path = tempPath("cut.mid");
    for (std::size_t length = 0; length < whole.size(); ++length) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << whole.substr(0, length);
        expectFailure(run("cut", {path}), "midi2pitch: '" + path + "': ",
                      "cut at " + std::to_string(length));
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << whole;
    expectCases(path, {{"uncut", {}, {60, 62, 64, 65}}});
}

TEST(Midi2pitch, PathsWithControlCharactersStayOnOneLine) {
    std::string path = fixture("two\nlines\x1b[31m.mid", "text");
    outcome result = run("control", {path});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "midi2pitch: '" + scratchDirectory() +
                              "two\\nlines\\x1b[31m.mid': not a Standard MIDI File (it does not "
                              "start with MThd)\n");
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
                  "midi2pitch: '" + file + "': no notes in track 1\n", "conductor");
    expectFailure(run("none_channel", {"--channel", "16", file}),
                  "midi2pitch: '" + file + "': no notes on channel 16\n", "channel");
    expectFailure(run("none_track", {"--track", "4", file}),
                  "midi2pitch: '" + file + "': no track 4: the last track is 3\n", "no track");
    std::string silent = fixture("silent.mid", smfFile(0, 96, {smfEvent(0, {0x90, 60, 0})}));
    expectFailure(run("none_silent", {silent}), "midi2pitch: '" + silent + "': no notes\n",
                  "silent");
    std::string drums = fixture("drums.mid", smfFile(0, 96, {smfEvent(0, {0x99, 36, 90})}));
    expectFailure(run("none_drums", {drums}),
                  "midi2pitch: '" + drums + "': no notes apart from percussion on channel 10\n",
                  "drums");
    expectCases(drums, {{"drums_asked_for", {"--channel", "10"}, {36}}});
}

TEST(Midi2pitch, UsageErrorsPrintTheUsageLine) {
    std::string file = fixture("usage.mid", formatZero());
    const std::string usage =
        "usage: midi2pitch [--track N] [--channel N] [--highest] input.mid [output]"
        " | midi2pitch --list input.mid\n";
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
        {"--list"},
        {"--list", "--highest", file},
        {"--list", "--track", "1", file},
        {"--channel", "2", "--list", file},
        {"--list", file, tempPath("list.out")},
    };
    for (size_t i = 0; i < argLists.size(); ++i) {
        outcome result = run("usage" + std::to_string(i), argLists[i]);
        EXPECT_EQ(result.status, 2) << "case " << i;
        EXPECT_EQ(result.err, usage) << "case " << i;
        EXPECT_EQ(result.out, "") << "case " << i;
    }
}

TEST(Midi2pitch, ListShowsEachTrackAndChannel) {
    std::string file = fixture("list.mid", formatOne());
    outcome listed = run("list", {"--list", file});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.err, "");
    EXPECT_EQ(listed.out,
              "track\tchannel\tnotes\tlowest\thighest\n"
              "2\t1\t3\t60\t64\n"
              "3\t1\t1\t70\t70\n"
              "3\t2\t4\t43\t50\n");
    std::string drums = fixture("list_drums.mid", formatZero());
    EXPECT_EQ(run("list_drums", {"--list", drums}).out,
              "track\tchannel\tnotes\tlowest\thighest\n1\t1\t4\t60\t67\n1\t2\t1\t72\t72\n"
              "1\t10\t1\t36\t36\n");
    std::string cut = fixture("list_cut.mid", formatOne().substr(0, 50));
    expectFailure(run("list_cut", {"--list", cut}), "midi2pitch: '" + cut + "': damaged", "cut");
}

}  // namespace
