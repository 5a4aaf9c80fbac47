// tindel-rank on inputs that could stall or swamp it: FIFOs and devices among the operands and
// folder entries, files beyond the limits of notes and bytes, collections that do not exist,
// MIDI files damaged after their tracks.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/runTindel.h"
#include "midi/smfWriter.h"

namespace {

namespace fs = std::filesystem;

// Runs the built tindel-rank, stopped after 60 s so that a run that hangs fails (status 124)
// instead of stalling the tests.
Outcome rank(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"timeout", "60", TINDEL_RANK_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runArgv("/usr/bin/timeout", argv);
}

fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::path(writeFixture(name + ".marker", "")).parent_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t lines(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The item paths of a table's rows, in order.
std::vector<std::string> rankedItems(const std::string& table) {
    std::vector<std::string> items;
    std::size_t at = table.find('\n');
    while (at != std::string::npos && at + 1 < table.size()) {
        const std::size_t end = table.find('\n', at + 1);
        const std::string row = table.substr(at + 1, end - at - 1);
        const std::size_t first = row.find('\t'), second = row.find('\t', first + 1);
        const std::size_t third = row.find('\t', second + 1);
        items.push_back(row.substr(second + 1, third - second - 1));
        at = end;
    }
    return items;
}

// A FIFO with a writer is read as a pipe; one without is an item skipped with a warning, as an
// operand and as a folder entry; a device that has nothing ready is skipped too. None of them
// holds up the run or the items after them. The query may wait for its writer.
TEST(TindelRankInputs, FifosAndDevicesNeverHoldTheRunUp) {
    const fs::path root = freshFolder("fifos");
    const std::string q = (root / "q").string(), good = (root / "good").string();
    writeFile(q, "<>@");
    writeFile(good, ">@B");
    const std::string lonely = (root / "lonely").string();
    ASSERT_EQ(mkfifo(lonely.c_str(), 0600), 0);
    fs::create_directories(root / "folder");
    ASSERT_EQ(mkfifo((root / "folder" / "pipe").c_str(), 0600), 0);
    writeFile(root / "folder" / "tune", "<>");

    const Outcome operand = rank({q, lonely, good});
    EXPECT_EQ(operand.status, 3);
    EXPECT_EQ(rankedItems(operand.out), std::vector<std::string>{good});
    EXPECT_EQ(operand.err, "tindel-rank: skipping '" + lonely +
                               "': a FIFO without a writer\ntindel-rank: skipped 1 of 2 items\n");

    const Outcome folder = rank({q, (root / "folder").string()});
    EXPECT_EQ(folder.status, 3);
    EXPECT_EQ(rankedItems(folder.out), std::vector<std::string>{(root / "folder" / "tune").string()});

    // A terminal with nothing typed, were there one; /dev/ptmx opens as a fresh one.
    if (access("/dev/ptmx", R_OK) == 0) {
        const Outcome device = rank({q, "/dev/ptmx", good});
        EXPECT_EQ(device.status, 3);
        EXPECT_EQ(rankedItems(device.out), std::vector<std::string>{good});
        EXPECT_NE(device.err.find("tindel-rank: skipping '/dev/ptmx': "), std::string::npos)
            << device.err;
    }

    // With a writer (held open for reading and writing, so that it is there before tindel-rank
    // opens the FIFO), the item is read to the writer's end.
    const std::string fed = (root / "fed").string();
    ASSERT_EQ(mkfifo(fed.c_str(), 0600), 0);
    const int writer = open(fed.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    std::thread feeder([writer] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(write(writer, "<>@", 3), 3);
        close(writer);
    });
    const Outcome piped = rank({q, fed, good});
    feeder.join();
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(rankedItems(piped.out), (std::vector<std::string>{fed, good}));

    // The query waits for its writer.
    const std::string query = (root / "query-fifo").string();
    ASSERT_EQ(mkfifo(query.c_str(), 0600), 0);
    std::thread queryWriter([query] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::ofstream(query, std::ios::binary) << ">@B";
    });
    const Outcome waited = rank({query, good});
    queryWriter.join();
    EXPECT_EQ(waited.status, 0) << waited.err;
    EXPECT_EQ(rankedItems(waited.out), std::vector<std::string>{good});
}

// An entry listed as a file that is a FIFO by the time it is read: the walk's listing is no
// promise. The run takes one thread; the swap happens once the program has opened the item
// listed before it (seen through inotify), while that item is being scored.
TEST(TindelRankInputs, AnEntryThatBecomesAFifoAfterTheListingIsSkipped) {
    const fs::path root = freshFolder("swap");
    const fs::path folder = root / "collection";
    fs::create_directories(folder);
    std::string query;
    for (int i = 0; i < 30; ++i) query += static_cast<char>(i * 11 % 29 + 40);
    writeFile(root / "q", query);
    writeFile(folder / "a", "x");
    writeFile(folder / "b", "x");
    // The folder lists its entries in an order of its own; the first is the slow one.
    std::vector<fs::path> order;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        order.push_back(entry.path());
    ASSERT_EQ(order.size(), 2u);
    const fs::path slow = order[0], swapped = order[1];
    // Many symbols and no close passage: every transposition is walked over two million notes,
    // a scoring long enough for the swap to land before the next item is opened.
    std::string melody(2000000, ' ');
    for (std::size_t i = 0; i < melody.size(); ++i) melody[i] = static_cast<char>(i * 37 % 97 + 20);
    writeFile(slow, melody);
    writeFile(swapped, "<<<");

    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    Outcome outcome;
    std::thread run([&] {
        outcome = rank({"-j", "1", "--measure", "local", "--no-prune", (root / "q").string(),
                        folder.string()});
    });
    const std::string slowName = slow.filename().string();
    for (bool opened = false; !opened;) {
        alignas(inotify_event) char buffer[4096];
        const ssize_t got = read(watch, buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && slowName == event->name) opened = true;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    fs::remove(swapped);
    ASSERT_EQ(mkfifo(swapped.c_str(), 0600), 0);
    run.join();
    close(watch);
    EXPECT_EQ(outcome.status, 3) << outcome.err;
    EXPECT_EQ(rankedItems(outcome.out), std::vector<std::string>{slow.string()});
    EXPECT_EQ(outcome.err, "tindel-rank: skipping '" + swapped.string() +
                               "': a FIFO without a writer\ntindel-rank: skipped 1 of 2 items\n");
}

// Items beyond the limit of notes are skipped with a warning, without being read whole: sparse
// files far larger than memory, an endless device, a MIDI file of more notes than the limit.
// Items at the limit are ranked. A bad --max-notes is refused.
TEST(TindelRankInputs, ItemsOverTheLimitOfNotesAreSkipped) {
    const fs::path root = freshFolder("limits");
    const std::string q = (root / "q").string();
    writeFile(q, "<>@");
    const std::string sparse = (root / "sparse").string();
    {
        std::ofstream(sparse, std::ios::binary) << "";
        fs::resize_file(sparse, std::uintmax_t{1} << 40);  // a terabyte of holes
    }
    writeFile(root / "five", "<>@BD");
    std::string track;
    for (int i = 0; i < 6; ++i) track += smfEvent(10, {0x90, 60 + i, 90});
    writeFile(root / "six.mid", smfFile(0, 96, {track}));
    // A MIDI file beyond 64 MiB, the least limit of bytes, of holes after its header.
    const std::string hollow = (root / "hollow.mid").string();
    writeFile(hollow, smfFile(0, 96, {track}));
    fs::resize_file(hollow, std::uintmax_t{65} << 20);

    const Outcome outcome = rank({"--max-notes", "5", q, sparse, "/dev/zero",
                                  (root / "five").string(), (root / "six.mid").string(), hollow});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(rankedItems(outcome.out), std::vector<std::string>{(root / "five").string()});
    for (const std::string& line : {
             "tindel-rank: skipping '" + sparse + "': longer than 5 notes\n",
             std::string("tindel-rank: skipping '/dev/zero': longer than 5 notes\n"),
             "tindel-rank: skipping '" + (root / "six.mid").string() + "': longer than 5 notes\n",
             "tindel-rank: skipping '" + hollow + "': longer than 67108864 bytes\n",
             std::string("tindel-rank: skipped 4 of 5 items\n")})
        EXPECT_NE(outcome.err.find(line), std::string::npos) << line << "in\n" << outcome.err;
    EXPECT_EQ(lines(outcome.err), 5u) << outcome.err;

    // The default is far above a real melody, and far below a terabyte.
    const Outcome byDefault = rank({q, sparse, (root / "six.mid").string()});
    EXPECT_EQ(byDefault.status, 3);
    EXPECT_EQ(rankedItems(byDefault.out), std::vector<std::string>{(root / "six.mid").string()});
    EXPECT_NE(byDefault.err.find("tindel-rank: skipping '" + sparse + "': longer than "),
              std::string::npos)
        << byDefault.err;

    // Threads enough that a million notes each would take more than half of the memory: the
    // default comes down, so that an item of a million notes that one thread ranks is skipped.
    const std::string million = (root / "million").string();
    writeFile(million, std::string(1000000, '<'));
    const long long memory = static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGE_SIZE);
    if (memory > 0 && memory < 1024LL * 29 * 1000000 * 2) {
        const Outcome crowded = rank({"-j", "1024", q, million});
        EXPECT_EQ(crowded.status, 3);
        EXPECT_NE(crowded.err.find("tindel-rank: skipping '" + million + "': longer than "),
                  std::string::npos)
            << crowded.err;
        EXPECT_EQ(rank({"-j", "1", q, million}).status, 0);
    }

    for (const char* bad : {"0", "x", "1073741823"}) {
        const Outcome refused = rank({"--max-notes", bad, q, (root / "five").string()});
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(refused.err, std::string("tindel-rank: --max-notes needs a whole number from 1 to "
                                           "1073741822, not '") +
                                   bad + "' (see tindel-rank --help)\n");
    }
}

// Under a limit of the address space the default limit of notes comes down as well: items that
// eight threads could not hold at once are skipped, each with a warning, instead of the whole
// run ending out of memory; with the limit given, they are ranked.
TEST(TindelRankInputs, TheDefaultFollowsALimitOfTheAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory does not fit an address-space limit";
#endif
    const fs::path root = freshFolder("address-space");
    writeFile(root / "q", "<>@");
    std::vector<std::string> arguments{"timeout", "60", TINDEL_RANK_BINARY, "-j", "8",
                                       (root / "q").string()};
    for (int i = 0; i < 8; ++i) {
        writeFile(root / ("item" + std::to_string(i)), std::string(2000000, '<'));
        arguments.push_back((root / ("item" + std::to_string(i))).string());
    }
    const long long space = 800LL << 20;
    const Outcome limited = runArgv("/usr/bin/timeout", arguments, std::nullopt, space);
    EXPECT_EQ(limited.status, 3);
    EXPECT_EQ(rankedItems(limited.out), std::vector<std::string>{});
    // Half of 800 MiB over eight threads at 29 bytes a note.
    const std::string limit = std::to_string((space / 2 / 8) / 29);
    EXPECT_NE(limited.err.find("tindel-rank: skipping '" + (root / "item0").string() +
                               "': longer than " + limit + " notes\n"),
              std::string::npos)
        << limited.err;
    arguments.insert(arguments.begin() + 5, {"--max-notes", "2000000"});
    EXPECT_EQ(runArgv("/usr/bin/timeout", arguments, std::nullopt, space).status, 0);
}

// A COLLECTION that does not exist is a mistake in the command: one line, status 2, nothing
// ranked, whatever the other collections hold.
TEST(TindelRankInputs, AMissingCollectionStopsTheRun) {
    const fs::path root = freshFolder("missing-collection");
    writeFile(root / "q", "<>@");
    writeFile(root / "good", ">@B");
    const std::string missing = (root / "missing").string();
    for (const std::vector<std::string>& collections :
         {std::vector<std::string>{missing}, {(root / "good").string(), missing}}) {
        std::vector<std::string> arguments{(root / "q").string()};
        arguments.insert(arguments.end(), collections.begin(), collections.end());
        const Outcome outcome = rank(arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "tindel-rank: cannot read the collection '" + missing +
                                   "': No such file or directory\n");
    }
}

// A MIDI file with bytes after its last track that form no whole chunk: one warning, and its
// melody is ranked. One whose track length was set to 0 is skipped as damaged.
TEST(TindelRankInputs, DamageAfterTheTracksIsToldAndTheMelodyTaken) {
    const fs::path root = freshFolder("midi-damage");
    writeFile(root / "q", "<>@");
    std::string track;
    for (const int note : {62, 64, 66}) track += smfEvent(10, {0x90, note, 90});
    const std::string whole = smfFile(0, 96, {track});
    const std::string padded = (root / "padded.mid").string();
    writeFile(padded, whole + "MTr");
    std::string zeroed = smfFile(1, 96, {"", track});
    zeroed.replace(14 + 4 + 4 + 4 + 4, 4, std::string(4, '\0'));  // the second track's length
    const std::string damaged = (root / "zeroed.mid").string();
    writeFile(damaged, zeroed);
    const Outcome outcome = rank({(root / "q").string(), padded, damaged});
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(rankedItems(outcome.out), std::vector<std::string>{padded});
    EXPECT_EQ(outcome.err,
              "tindel-rank: '" + padded +
                  "': 3 bytes after the last track do not form whole chunks\n"
                  "tindel-rank: skipping '" + damaged +
                  "': damaged MIDI file: track 2 of 0 bytes at byte 26 ends without its "
                  "end-of-track event\n"
                  "tindel-rank: skipped 1 of 2 items\n");
}

// SIGINT, SIGTERM and SIGHUP during a run with --html remove the page's temporary file and end
// the run by the signal; the old page stays as it was. The run waits on an item that is a FIFO
// whose writer holds it open without writing, so the signal comes while the page is unwritten.
TEST(TindelRankInputs, ASignalRemovesThePagesTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        const fs::path root = freshFolder("page-signal" + std::to_string(signal));
        const fs::path pages = root / "pages";
        fs::create_directories(pages);
        writeFile(root / "q", "<>@");
        writeFile(pages / "page.html", "the page of yesterday");
        const std::string fifo = (root / "item").string();
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        const int watch = inotify_init1(IN_CLOEXEC);
        ASSERT_GE(inotify_add_watch(watch, pages.c_str(), IN_CREATE), 0);
        const std::string pidFile = (root / "pid").string();
        Outcome outcome;
        std::thread run([&] {
            outcome = runArgv(TINDEL_RANK_BINARY,
                              {"tindel-rank", "--html", (pages / "page.html").string(),
                               (root / "q").string(), fifo},
                              std::nullopt, 0,
                              [&] { std::ofstream(pidFile) << getpid(); });
        });
        pollfd ready{watch, POLLIN, 0};
        const bool made = poll(&ready, 1, 10000) == 1;
        close(watch);
        EXPECT_TRUE(made) << "no temporary page made";
        pid_t child = 0;
        std::ifstream(pidFile) >> child;
        ASSERT_GT(child, 0);
        kill(child, signal);
        run.join();
        close(writer);
        EXPECT_EQ(outcome.signal, signal);
        std::ifstream page(pages / "page.html");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(page), {}), "the page of yesterday");
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(pages))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"page.html"}) << "signal " << signal;
    }
}

}  // namespace
