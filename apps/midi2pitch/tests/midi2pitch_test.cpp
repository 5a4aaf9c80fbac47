// The built midi2pitch on small MIDI files written by the test.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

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

// Runs the shell command line (the program's path as MIDI2PITCH), its output captured like
// run's; for limits and signal dispositions that only a shell sets up.
outcome runShell(const std::string& tag, const std::string& line) {
    std::string out = tempPath(tag + ".out"), err = tempPath(tag + ".err");
    // The shell's own words (such as the notice of a child killed by SIGXFSZ) go nowhere.
    const std::string command = "{ MIDI2PITCH='" MIDI2PITCH_BINARY "'; " + line +
                                " </dev/null >'" + out + "' 2>'" + err + "'; } 2>/dev/null";
    int raw = std::system(command.c_str());
    return {slurp(out), slurp(err), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

// The names in a folder, sorted.
std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own in the scratch directory.
std::string freshFolder(const std::string& name) {
    const std::string folder = tempPath(name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder + "/";
}

// A format-0 file of count notes.
std::string manyNotes(int count) {
    std::string track;
    for (int i = 0; i < count; ++i) track += smfEvent(10, {0x90, 40 + i % 50, 90});
    return smfFile(0, 96, {track});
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

// The output is replaced only by the whole melody: past the file size limit (whether SIGXFSZ
// ends the program or is ignored and the write fails), the old file keeps its content and no
// temporary file is left beside it. A whole melody replaces it, with its mode.
TEST(Midi2pitch, AFailedWriteLeavesTheOldOutput) {
    const std::string folder = freshFolder("whole");
    const std::string input = fixture("whole-input.mid", manyNotes(20000));
    const std::string old = folder + "old.pitch";
    const std::vector<std::string> onlyOld{"old.pitch"};
    std::ofstream(old) << "precious\n";
    chmod(old.c_str(), 0640);
    const std::string line = "\"$MIDI2PITCH\" '" + input + "' '" + old + "'";

    const outcome killed = runShell("whole_killed", "(ulimit -f 4; " + line + ")");
    EXPECT_NE(killed.status, 0);
    EXPECT_EQ(slurp(old), "precious\n");
    EXPECT_EQ(listing(folder), onlyOld);

    const outcome refused = runShell("whole_refused", "(ulimit -f 4; trap '' XFSZ; " + line + ")");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "midi2pitch: cannot write '" + old + "': File too large\n");
    EXPECT_EQ(slurp(old), "precious\n");
    EXPECT_EQ(listing(folder), onlyOld);

    const outcome written = run("whole_written", {input, old});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(slurp(old).size(), 20000u);
    struct stat status;
    ASSERT_EQ(stat(old.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(listing(folder), onlyOld);

    // A folder that takes no new file: the temporary file is what cannot be made.
    const outcome proc = run("whole_proc", {input, "/proc/version"});
    EXPECT_EQ(proc.status, 2);
    EXPECT_EQ(proc.err.rfind("midi2pitch: cannot write '/proc/version': cannot make the temporary "
                             "file '/proc/.version.XXXXXX': ",
                             0),
              0u)
        << proc.err;
}

// SIGINT, SIGTERM and SIGHUP while the melody is being read remove the temporary file, and the
// signal still ends the program. The input is a FIFO whose writer holds it open without ending
// it, so that the program waits inside the read with its temporary file made.
TEST(Midi2pitch, ASignalRemovesTheTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const std::string folder = freshFolder("signal" + std::to_string(signal));
        const std::string input = folder + "input.mid", old = folder + "old.pitch";
        std::ofstream(old) << "precious\n";
        ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
        const int writer = open(input.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const std::string header = manyNotes(3).substr(0, 20);
        ASSERT_EQ(write(writer, header.data(), header.size()), static_cast<ssize_t>(header.size()));
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);

        const pid_t child = fork();
        if (child == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl(MIDI2PITCH_BINARY, "midi2pitch", input.c_str(), old.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        // The temporary file is the only file made in the folder; a program that makes none
        // (writing the output only at the end) is stopped after 10 s.
        pollfd ready{watch, POLLIN, 0};
        const bool made = poll(&ready, 1, 10000) == 1;
        close(watch);
        EXPECT_TRUE(made) << "no temporary file made while the input is read";
        kill(child, signal);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        close(writer);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "signal " << signal;
        EXPECT_EQ(slurp(old), "precious\n");
        EXPECT_EQ(listing(folder), (std::vector<std::string>{"input.mid", "old.pitch"}))
            << "signal " << signal;
    }
}

// --help and --version answer on standard output with status 0. Pitch bytes are never written
// to a terminal (here a fresh pseudo-terminal): one line says how to name an output.
TEST(Midi2pitch, HelpVersionAndNoPitchBytesOnATerminal) {
    const outcome help = run("help", {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out.rfind("usage: midi2pitch [--track N]", 0), 0u) << help.out;
    for (const char* option : {"--track", "--channel", "--highest", "--list", "--help", "--version"})
        EXPECT_NE(help.out.find(std::string("  ") + option), std::string::npos) << option;
    const outcome version = run("version", {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("midi2pitch ", 0), 0u);
    EXPECT_EQ(version.out.back(), '\n');

    const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        GTEST_SKIP() << "no pseudo-terminal";
    const std::string file = fixture("terminal.mid", formatOne());
    const std::string err = tempPath("terminal.err");
    for (const bool dash : {false, true}) {
        const pid_t child = fork();
        if (child == 0) {
            const int screen = open(ptsname(terminal), O_RDWR | O_NOCTTY);
            const int errors = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(screen, 1);
            dup2(errors, 2);
            execl(MIDI2PITCH_BINARY, "midi2pitch", file.c_str(), dash ? "-" : nullptr,
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << dash;
        EXPECT_EQ(slurp(err),
                  "midi2pitch: will not write pitch bytes to a terminal; name an output file "
                  "(midi2pitch input.mid output.pitch) or redirect standard output\n");
    }
    // Nothing reached the terminal.
    fcntl(terminal, F_SETFL, O_NONBLOCK);
    char shown[64];
    EXPECT_LE(read(terminal, shown, sizeof shown), 0);
    close(terminal);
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
