// End-to-end tests of the built tindel-collect, and of tindel-rank over the databases it builds.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "driver/runTindel.h"
#include "midi/smfWriter.h"
#include "store/schema.h"

// POSIX leaves this declaration to the program; spawn passes it on so that the child gets the
// environment of the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Melody = std::vector<std::uint8_t>;

// program is the path of the binary, while name goes first in the argument list, where a program
// expects its own name.
Outcome run(const char* program, const char* name, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{name};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runArgv(program, argv);
}

Outcome collect(const std::vector<std::string>& arguments) {
    return run(TINDEL_COLLECT_BINARY, "tindel-collect", arguments);
}

Outcome rank(const std::vector<std::string>& arguments) {
    return run(TINDEL_RANK_BINARY, "tindel-rank", arguments);
}

// Replaces what the file held. The stream is a temporary that closes at the end of its statement,
// so the bytes are written out before a program run next reads the file.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// One byte per note, which is the raw pitch format. The braces pick the constructor from two
// iterators, as iterators do not convert to characters.
std::string bytesOf(const Melody& melody) {
    return {melody.begin(), melody.end()};
}

// A file that cannot be opened reads as an empty string, so comparing the contents before and
// after a run also works for a path that does not exist.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A MIDI file of two tracks on channel 1: the notes in the first, the notes an octave down in
// the second, so that --track 2 gives another melody.
std::string midiOf(const Melody& notes) {
    std::string first, second;
    for (const std::uint8_t note : notes) {
        first += smfEvent(0, {0x90, note, 100}) + smfEvent(240, {0x80, note, 0});
        // The octave down needs notes of at least 12. randomWalk goes no lower than 20, so the
        // lowest note here is 8.
        second += smfEvent(0, {0x90, note - 12, 100}) + smfEvent(240, {0x80, note - 12, 0});
    }
    return smfFile(1, 480, {first, second});
}

// The parent of the marker file is the folder where fixtures go. Whatever an earlier run left
// under name is deleted, since old files would count as items; each test therefore needs a name of
// its own.
fs::path freshFolder(const std::string& name) {
    const fs::path folder = fs::path(writeFixture(name + ".marker", "")).parent_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// Starts between 50 and 79 and moves by -4 to 4 at each note, held within 20 to 110. That leaves
// room for the small transpositions of variant and for the octave down of midiOf without leaving
// the range of MIDI notes.
Melody randomWalk(std::mt19937& random, std::size_t length) {
    Melody melody(length);
    int pitch = 50 + static_cast<int>(random() % 30);
    for (std::uint8_t& note : melody) {
        pitch = std::clamp(pitch + static_cast<int>(random() % 9) - 4, 20, 110);
        note = static_cast<std::uint8_t>(pitch);
    }
    return melody;
}

// The melody transposed by shift with edits notes changed, dropped or added.
Melody variant(std::mt19937& random, Melody melody, int shift, int edits) {
    for (std::uint8_t& note : melody) note = static_cast<std::uint8_t>(note + shift);
    // Stops once the melody is empty, as there is then no position to draw and the remainder by a
    // size of 0 would be undefined. A melody of one note can come out empty this way.
    for (int edit = 0; edit < edits && !melody.empty(); ++edit) {
        const auto at = static_cast<long>(random() % melody.size());
        switch (random() % 3) {
            case 0: melody.erase(melody.begin() + at); break;
            // Flipping the two lowest bits always gives another note, 1 or 3 away: 60 becomes 63,
            // and 61 becomes 62. A change therefore never leaves the melody as it was.
            case 1: melody[static_cast<std::size_t>(at)] ^= 3; break;
            default: melody.insert(melody.begin() + at, static_cast<std::uint8_t>(60)); break;
        }
    }
    return melody;
}

// A collection of random walks of lengths 1 to 120 and variants of them, raw and MIDI, in
// nested folders, with an empty file and a damaged MIDI file; queries: variants of its tunes
// (near copies) and random walks of their own.
struct Collection {
    // The folder handed over as PATH. The queries and the databases lie beside it, not in it, so
    // they are not items of the collection.
    fs::path root;
    std::vector<fs::path> queries;
};

// The counts that the tests expect follow from the remainders of i. With 20 tunes there are 20 raw
// tunes, 10 variants for the even i, and 4 MIDI files for 0, 5, 10 and 15, provided none of those
// four is a single note: 34 melodies, plus the 2 bad files.
Collection makeCollection(const std::string& name, unsigned seed, int tunes) {
    Collection c;
    const fs::path folder = freshFolder(name);
    c.root = folder / "c";
    std::mt19937 random(seed);
    std::vector<Melody> originals;
    for (int i = 0; i < tunes; ++i) {
        const Melody tune = randomWalk(random, 1 + random() % 120);
        originals.push_back(tune);
        // When i is a multiple of 3 the last part is empty and the file lies in the outer folder,
        // otherwise in deep. So tune 0 is s0/t0.pitch and tune 1 is s1/deep/t1.pitch, two paths
        // that the update test spells out.
        const fs::path sub = c.root / ("s" + std::to_string(i % 4)) / (i % 3 ? "deep" : "");
        writeFile(sub / ("t" + std::to_string(i) + ".pitch"), bytesOf(tune));
        if (i % 2 == 0)
            writeFile(sub / ("v" + std::to_string(i) + ".pitch"),
                      bytesOf(variant(random, tune, static_cast<int>(random() % 7) - 3, 2)));
        if (i % 5 == 0 && tune.size() > 1)
            writeFile(sub / ("m" + std::to_string(i) + ".mid"), midiOf(tune));
    }
    writeFile(c.root / "empty", "");
    writeFile(c.root / "bad.mid", "MThd\x00\x00\x00\x06");
    // Each near copy is a tune moved up by 5 with q edits, so near0 is an exact transposition and
    // near2 differs in up to two places.
    for (int q = 0; q < 3; ++q) {
        const Melody& tune = originals[random() % originals.size()];
        c.queries.push_back(folder / ("near" + std::to_string(q)));
        writeFile(c.queries.back(), bytesOf(variant(random, tune, 5, q)));
    }
    c.queries.push_back(folder / "walk");
    writeFile(c.queries.back(), bytesOf(randomWalk(random, 40)));
    // A query of three notes is shorter than most tunes can be expected to be, the opposite
    // extreme to the walk of 40.
    c.queries.push_back(folder / "short");
    writeFile(c.queries.back(), bytesOf(randomWalk(random, 3)));
    return c;
}

// Runs tindel-rank with options over the collections folders and over databases, and expects
// the same output, status and warnings (in any order).
void expectSameRanking(const std::vector<std::string>& options,
                       const std::vector<std::string>& folders,
                       const std::vector<std::string>& databases, const std::string& what) {
    // Both command lines share the options, queries included, and differ only in the items at the
    // end.
    std::vector<std::string> a = options, b = options;
    a.insert(a.end(), folders.begin(), folders.end());
    b.insert(b.end(), databases.begin(), databases.end());
    const Outcome overFiles = rank(a), overDatabase = rank(b);
    // Two runs that fail alike would also compare equal, so a refused run over the files ends the
    // comparison here. The assertion leaves only this helper, and the calling test goes on.
    ASSERT_NE(overFiles.status, 2) << overFiles.err;
    // Standard output has to match byte for byte, order included; only the warnings below are
    // compared as sorted lines.
    EXPECT_EQ(overFiles.out, overDatabase.out) << what;
    EXPECT_EQ(overFiles.status, overDatabase.status) << what << overDatabase.err;
    const auto lines = [](std::string text) {
        std::vector<std::string> sorted;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) sorted.push_back(line);
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    };
    EXPECT_EQ(lines(overFiles.err), lines(overDatabase.err)) << what;
}

// The database is created next to the collection's root. The check is an EXPECT because an ASSERT
// can only be used in a function that returns nothing.
std::string build(const Collection& c, const std::string& name) {
    const std::string database = (c.root.parent_path() / name).string();
    const Outcome built = collect({database, c.root.string()});
    EXPECT_EQ(built.status, 3) << built.err;  // the empty and the damaged file
    return database;
}

TEST(TindelCollect, RankingADatabaseGivesTheBytesOfRankingItsFiles) {
    const Collection c = makeCollection("same", 7, 40);
    const std::string database = build(c, "same.db");
    const std::string query = c.queries.front().string(), folder = c.root.string();
    const std::vector<std::vector<std::string>> runs = {
        {"-n", "5"},
        {"--all", "--format", "json"},
        {"--measure", "normalized", "--format", "csv", "-n", "8"},
        {"--measure", "local", "-n", "12"},
        {"--measure", "occurrences", "-k", "2", "--all"},
        {"--no-prune", "-n", "7"},
        {"-j", "1", "-n", "3", "--format", "json"},
    };
    // Taken by value, since the query is appended to the options of each run.
    for (std::vector<std::string> options : runs) {
        options.push_back(query);
        expectSameRanking(options, {folder}, {database}, options.front());
    }
    // Mixed with folders, and queries from a folder, as a matrix too.
    const std::string queries = c.queries.front().parent_path().string() + "/queries";
    // The queries are copied to a folder of their own because the one they lie in also holds the
    // collection and the database, which --queries should not take in.
    fs::create_directories(queries);
    for (const fs::path& each : c.queries) fs::copy_file(each, queries / each.filename(),
                                                         fs::copy_options::overwrite_existing);
    // Here folder is among the shared options, so the files are ranked together with a second copy
    // of themselves, once from the folder again and once from the database. The next call puts the
    // database first, so both orders of a mixed list are covered.
    expectSameRanking({"-n", "4", query, folder}, {folder}, {database}, "mixed");
    expectSameRanking({"-n", "4", query}, {folder, folder}, {database, folder}, "database first");
    expectSameRanking({"--queries", queries, "-n", "6"}, {folder}, {database}, "--queries");
    expectSameRanking({"--queries", queries, "--matrix"}, {folder}, {database}, "--matrix");
}

// Ranks each query twice over one database, with and without --no-index, and expects the same
// bytes. Six seeds, five queries, two measures and three limits make 180 such pairs.
TEST(TindelCollect, TheIndexNeverChangesTheRanking) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const Collection c = makeCollection("index" + std::to_string(seed), seed, 60);
        const std::string database = build(c, "index.db");
        for (const fs::path& query : c.queries)
            for (const char* measure : {"global", "normalized"})
                for (const char* limit : {"1", "3", "10"}) {
                    const std::vector<std::string> options = {"--measure", measure, "-n", limit,
                                                              query.string()};
                    const std::string what = "seed " + std::to_string(seed) + " " +
                                             query.filename().string() + " " + measure + " -n " +
                                             limit;
                    std::vector<std::string> unindexed = options;
                    // Options go before the operands here, so --no-index is put at the front and
                    // the database at the end, leaving the rest the same in both runs.
                    unindexed.insert(unindexed.begin(), "--no-index");
                    unindexed.push_back(database);
                    const Outcome full = rank(unindexed);
                    std::vector<std::string> indexed = options;
                    indexed.push_back(database);
                    const Outcome fast = rank(indexed);
                    EXPECT_EQ(full.out, fast.out) << what;
                    EXPECT_EQ(full.status, fast.status) << what;
                    // The two runs above could agree and both be wrong, so for the first seed the
                    // 30 choices are also compared with a ranking of the files themselves.
                    if (seed == 1) expectSameRanking(options, {c.root.string()}, {database}, what);
                }
    }
}

// A collection large enough that the index's seed is bounded in several slices by several
// workers, the shape postings written in several blocks per transaction, and the full scan cut
// into many ranges: the same ranking as without the index, on any number of threads.
TEST(TindelCollect, TheIndexOverThousandsOfMelodiesOnAnyNumberOfThreads) {
    // Of the 6000 melodies every third is a walk of its own; the other 4000 are variants of 60
    // tunes, about 67 to a tune. A query near one tune therefore has many close rivals for the ten
    // places, where a wrongly dropped candidate would show.
    const fs::path folder = freshFolder("thousands");
    std::mt19937 random(23);
    std::vector<Melody> tunes;
    for (int i = 0; i < 60; ++i) tunes.push_back(randomWalk(random, 20 + random() % 40));
    for (int i = 0; i < 6000; ++i) {
        const Melody melody =
            i % 3 == 0 ? randomWalk(random, 20 + random() % 40)
                       : variant(random, tunes[random() % tunes.size()],
                                 static_cast<int>(random() % 9) - 4, static_cast<int>(random() % 4));
        writeFile(folder / "c" / std::to_string(i % 50) / std::to_string(i), bytesOf(melody));
    }
    const std::string database = (folder / "thousands.db").string();
    // Nothing may be skipped: the tunes have 20 to 59 notes and at most three edits, so no variant
    // comes out empty, and the status is 0 rather than 3.
    ASSERT_EQ(collect({database, (folder / "c").string()}).status, 0);
    writeFile(folder / "near", bytesOf(variant(random, tunes[7], 2, 1)));
    writeFile(folder / "walk", bytesOf(randomWalk(random, 45)));
    for (const char* query : {"near", "walk"})
        for (const char* measure : {"global", "normalized", "local"})
            for (const char* threads : {"1", "3", "16"}) {
                // One thread, a few, and more than many machines have cores: the division of the
                // work must not show in the output. With two queries and three measures that makes
                // 18 pairs of runs.
                const std::vector<std::string> options = {"-j", threads, "--measure", measure,
                                                          "-n", "10", (folder / query).string()};
                std::vector<std::string> unindexed = options, indexed = options;
                unindexed.insert(unindexed.begin(), "--no-index");
                unindexed.push_back(database);
                indexed.push_back(database);
                const Outcome full = rank(unindexed), fast = rank(indexed);
                EXPECT_EQ(full.out, fast.out) << query << " " << measure << " -j " << threads;
                EXPECT_EQ(fast.status, 0) << fast.err;
            }
    expectSameRanking({"-j", "16", "-n", "10", (folder / "near").string()},
                      {(folder / "c").string()}, {database}, "over the files");
}

// The example collection of tunes (examples/make-collection), when abc2midi is installed.
TEST(TindelCollect, TheIndexOnTheExampleTunes) {
    // The shell's lookup has status 0 only when the tool is there. Otherwise the test is reported
    // as skipped, which keeps a machine without it from failing, or from seeming to have checked
    // the example tunes.
    if (std::system("command -v abc2midi >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "abc2midi is missing (scripts/install-packages examples)";
    const fs::path out = freshFolder("examples");
    // The two TINDEL_ names next to the literals are string literals as well, so the compiler
    // joins them; only the output folder is added at run time.
    const std::string make = "TINDEL_BUILD=" TINDEL_BUILD_DIR " bash " TINDEL_SOURCE_DIR
                             "/examples/make-collection " + out.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const std::string folder = (out / "collection").string(), database = (out / "tunes.db").string();
    ASSERT_EQ(collect({database, folder}).status, 0);
    // The collection's query (a near copy), a tune of it, and an unrelated phrase.
    const fs::path phrase = out / "phrase.pitch";
    writeFile(phrase, bytesOf({60, 64, 67, 72, 71, 69, 67, 65, 64, 62}));
    const std::vector<std::string> queries = {(out / "query.pitch").string(),
                                              folder + "/tunes/coleraine-8.mid", phrase.string()};
    for (const std::string& query : queries)
        for (const char* measure : {"global", "normalized"}) {
            // Both rankings over the database are held against the one over the files, so a
            // failure tells whether the full scan or the index went astray.
            const Outcome full = rank({"--no-index", "--measure", measure, query, database});
            const Outcome fast = rank({"--measure", measure, query, database});
            const Outcome files = rank({"--measure", measure, query, folder});
            EXPECT_EQ(files.out, full.out) << query << " " << measure;
            EXPECT_EQ(files.out, fast.out) << query << " " << measure;
        }
}

// The counts that the settings keep, and the counts of the rows, as "melodies skipped".
std::pair<std::string, std::string> storedCounts(const std::string& path) {
    // Reads the tables through SQLite directly rather than through the program's own code, so an
    // error in how that code counts cannot hide itself here.
    sqlite3* database = nullptr;
    std::pair<std::string, std::string> counts;
    // Opened for reading only, so the check cannot change the database, nor create one where the
    // path is wrong.
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        const auto text = [&](const char* sql) {
            sqlite3_stmt* statement = nullptr;
            std::string value;
            if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
                sqlite3_step(statement) == SQLITE_ROW)
                value = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            // The text belongs to the statement and is copied into value before this call frees
            // it. Every statement has to be finalized before the close below, which would
            // otherwise refuse and leave the connection open. Finalizing a null statement does
            // nothing.
            sqlite3_finalize(statement);
            return value;
        };
        counts.first = text("SELECT (SELECT value FROM settings WHERE name = 'melodies') || ' ' || "
                            "(SELECT value FROM settings WHERE name = 'skipped')");
        // count(reason) passes over nulls, so a row with a reason counts as skipped and one
        // without as a melody: 36 rows with 2 reasons give "34 2".
        counts.second = text("SELECT (count(*) - count(reason)) || ' ' || count(reason) FROM melodies");
    }
    // Also needed after a failed open, since SQLite usually hands out a handle even then.
    sqlite3_close(database);
    return counts;
}

// The summary line of a run, and then whether the database ranks as its files do and keeps
// its counts right.
void expectUpdate(const Collection& c, const std::string& database, const std::string& summary,
                  int status, const std::string& what) {
    const Outcome outcome = collect({database, c.root.string()});
    EXPECT_EQ(outcome.out, summary + "\n") << what;
    EXPECT_EQ(outcome.status, status) << what << outcome.err;
    // The counts in the settings are stored apart from the rows, so an update could change one and
    // forget the other; comparing them after each step shows that.
    const auto [kept, counted] = storedCounts(database);
    EXPECT_EQ(kept, counted) << what;
    expectSameRanking({"--all", c.queries.front().string()}, {c.root.string()}, {database}, what);
}

// The steps build on one another: each starts from the files and the database that the one before
// left, so a step cannot be moved or dropped without recounting the later ones.
TEST(TindelCollect, AnUpdateReadsOnlyWhatChanged) {
    const Collection c = makeCollection("update", 3, 20);
    const std::string database = build(c, "update.db");
    const fs::path tune = c.root / "s1" / "deep" / "t1.pitch";
    struct Step {
        std::string what;
        std::function<void()> change;
        std::string summary;
        int status;
    };
    // The build stored 20 tunes, 10 variants and 4 MIDI files, hence 34, and 2 bad files. The bad
    // ones are counted as skipped on every run, changed or not, so the status stays 3 until the
    // last step removes them.
    const std::vector<Step> steps = {
        {"nothing changed", [] {}, "0 added, 0 updated, 0 removed, 34 unchanged, 2 skipped", 3},
        {"a file longer", [&] { writeFile(tune, readFile(tune) + "\x40"); },
         "0 added, 1 updated, 0 removed, 33 unchanged, 2 skipped", 3},
        {"same size, new time",
         [&] {
             // The length stays the same and only the first note changes, so the size gives no
             // hint that the file differs.
             std::string bytes = readFile(tune);
             bytes[0] = static_cast<char>(bytes[0] + 1);
             writeFile(tune, bytes);
             // The time is moved on by five seconds because a write soon after the previous one
             // may get the same time where the file system keeps coarse times.
             fs::last_write_time(tune, fs::last_write_time(tune) + std::chrono::seconds(5));
         },
         "0 added, 1 updated, 0 removed, 33 unchanged, 2 skipped", 3},
        {"a file added", [&] { writeFile(c.root / "new" / "n.pitch", "\x3c\x3e\x40"); },
         "1 added, 0 updated, 0 removed, 34 unchanged, 2 skipped", 3},
        {"a file and a folder gone",
         [&] {
             // Two removals: the tune, and n.pitch of the step before together with its folder.
             // From 35 melodies that leaves 33.
             fs::remove(tune);
             fs::remove_all(c.root / "new");
         },
         "0 added, 0 updated, 2 removed, 33 unchanged, 2 skipped", 3},
        {"a bad file mended, a good one emptied",
         [&] {
             // The mended file counts as the one update and the emptied one moves to the skipped.
             // Of the 33 melodies 32 are untouched, and the 2 skipped are now t0.pitch and
             // bad.mid.
             writeFile(c.root / "empty", "\x3c");
             writeFile(c.root / "s0" / "t0.pitch", "");
         },
         "0 added, 1 updated, 0 removed, 32 unchanged, 2 skipped", 3},
        {"every bad file gone",
         [&] {
             // A stored item that had been skipped counts as removed like any other, so the two
             // bad files give 2 removed, and with nothing left to skip the status is 0.
             fs::remove(c.root / "bad.mid");
             fs::remove(c.root / "s0" / "t0.pitch");
         },
         "0 added, 0 updated, 2 removed, 33 unchanged, 0 skipped", 0},
    };
    for (const Step& step : steps) {
        step.change();
        expectUpdate(c, database, step.summary, step.status, step.what);
    }
    // A database inside the folder it holds is no item of it, nor are its journal files.
    const std::string inside = (c.root / "inside.db").string();
    // Had the database been taken as an item, the count would not be the 33 melodies that the
    // steps above left. The run after it, given no PATH, meets the finished file in the folder and
    // must pass it over too.
    const Outcome first = collect({inside, c.root.string()});
    EXPECT_EQ(first.out, "33 added, 0 updated, 0 removed, 0 unchanged, 0 skipped\n") << first.err;
    EXPECT_EQ(collect({inside}).out, "0 added, 0 updated, 0 removed, 33 unchanged, 0 skipped\n");
    // Removed before the other database is updated, because for that one it would be a new file in
    // the folder.
    fs::remove(inside);
    // Without PATH, the paths it was built from.
    const Outcome again = collect({database});
    EXPECT_EQ(again.out, "0 added, 0 updated, 0 removed, 33 unchanged, 0 skipped\n") << again.err;
    const Outcome info = collect({"--info", database});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("melodies: 33\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("path: " + c.root.string() + "\n"), std::string::npos) << info.out;
}

// Entries that the walk passes over (a FIFO, a dangling link, a link back up), a folder reached
// by two names, roots given twice and a file inside a folder given as a root too: the walk that
// every thread shares finds what tindel-rank finds, each path counts once, in a new database as
// in an update, and an update keeps the entries passed over as they are.
TEST(TindelCollect, TheWalkOnEveryThreadFindsWhatTindelRankFinds) {
    const fs::path folder = freshFolder("walk");
    const fs::path root = folder / "c";
    std::mt19937 random(5);
    // The remainders by 7, 3 and 2 spread the files over 42 folders, two or three levels deep. As
    // 600 is 7 times 85 plus 5, folders 0 to 4 hold 86 files each and folders 5 and 6 hold 85.
    for (int i = 0; i < 600; ++i) {
        const fs::path sub =
            root / std::to_string(i % 7) / std::to_string(10 + i % 3) / (i % 2 ? "c" : "");
        writeFile(sub / (std::to_string(i) + ".pitch"),
                  bytesOf(randomWalk(random, 5 + random() % 20)));
    }
    // Opening a FIFO for reading waits until something writes to it, so a walk that tried to read
    // this one would hang.
    ASSERT_EQ(mkfifo((root / "1" / "fifo").c_str(), 0600), 0);
    fs::create_symlink(root / "missing", root / "2" / "dangling");
    // This link leads back to a folder that contains it, and following it would never end. The
    // next one leads to a sibling, which ends, so its files count again under the second name.
    fs::create_directory_symlink(root, root / "3" / "up");
    fs::create_directory_symlink(root / "4", root / "5" / "across");
    // 600 files, and the 86 of folder 4 again under 5/across; the FIFO, the dangling link and the
    // link back up passed over.
    const std::string added = "686 added, 0 updated, 0 removed, 0 unchanged, 3 skipped\n";
    const std::string unchanged = "0 added, 0 updated, 0 removed, 686 unchanged, 3 skipped\n";
    const std::string database = (folder / "walk.db").string(), twice = (folder / "twice.db").string();
    const std::string file = (root / "0" / "10" / "0.pitch").string();
    // The order matters: the first run on each database creates it and the later ones update it.
    // The overlapping roots come once in an update and once in a new database, and both must give
    // the same 686 as the single root.
    const std::vector<std::pair<std::vector<std::string>, std::string>> runs = {
        {{"-j", "8", database, root.string()}, added},
        {{"-j", "8", database, root.string()}, unchanged},
        {{"-j", "3", database, root.string(), root.string(), file}, unchanged},
        {{"-j", "8", twice, root.string(), file, root.string()}, added},
        {{"-j", "1", twice, root.string()}, unchanged},
    };
    for (const auto& [arguments, summary] : runs) {
        const Outcome outcome = collect(arguments);
        EXPECT_EQ(outcome.out, summary) << arguments[2] << " " << arguments.size();
        EXPECT_EQ(outcome.status, 3) << outcome.err;
    }
    for (const std::string& each : {database, twice}) {
        const auto [kept, counted] = storedCounts(each);
        // Compared with fixed numbers and not just with each other, so that roots given twice
        // cannot raise both counts alike.
        EXPECT_EQ(kept, "686 3");
        EXPECT_EQ(counted, "686 3");
    }
    expectSameRanking({"--all", file}, {root.string()}, {database}, "walked on every thread");
}

TEST(TindelCollect, ANewMidiChoiceRereadsTheMidiFilesOnly) {
    const Collection c = makeCollection("midi", 5, 20);
    const std::string database = build(c, "midi.db");
    // Four MIDI files (tunes 0, 5, 10, 15) and the damaged one, reread under --track 2.
    Outcome outcome = collect({"--track", "2", database, c.root.string()});
    // The 30 unchanged are the 20 raw tunes and their 10 variants, which a MIDI choice does not
    // affect.
    EXPECT_EQ(outcome.out, "0 added, 4 updated, 0 removed, 30 unchanged, 2 skipped\n") << outcome.err;
    // tindel-rank is given --track 2 for both sides. The files need it to yield the second track,
    // while the database already holds those notes.
    expectSameRanking({"--track", "2", "--all", c.queries.front().string()}, {c.root.string()},
                      {database}, "--track 2");
    // The choice is kept for the next update.
    outcome = collect({database, c.root.string()});
    // No MIDI option this time: had the run fallen back to the default choice, the four MIDI files
    // would have been read again and counted as updated.
    EXPECT_EQ(outcome.out, "0 added, 0 updated, 0 removed, 34 unchanged, 2 skipped\n") << outcome.err;
    EXPECT_NE(collect({"--info", database}).out.find("MIDI choice: --track 2\n"),
              std::string::npos);
}

// A plain SQLite database (not a collection), or a collection whose schema version is set to
// version, at path, through SQLite itself.
void writeSqlite(const std::string& path, const char* sql) {
    sqlite3* database = nullptr;
    // Creates the file when there is none and otherwise opens the one there, so the helper can
    // both make a plain database and alter a finished collection.
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // Closing the last connection also folds a write-ahead log back into the database and deletes
    // it, so the file is complete on its own when the test reads its bytes.
    sqlite3_close(database);
}

TEST(TindelCollect, ABadDatabaseIsRefusedInOneLineAndLeftAlone) {
    const fs::path folder = freshFolder("bad");
    writeFile(folder / "c" / "a.pitch", "\x3c\x3e");
    const std::string items = (folder / "c").string();
    writeFile(folder / "text.db", "not a database at all\n");
    writeSqlite((folder / "plain.db").string(), "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    const std::string newer = (folder / "newer.db").string();
    // Built as a sound collection first and only then given another version number, so the version
    // is all that tindel-collect can object to.
    ASSERT_EQ(collect({newer, items}).status, 0);
    writeSqlite(newer, "PRAGMA user_version = 99");
    // SQLite itself accepts a file of no bytes as an empty database, so this refusal has to come
    // from the program's own check.
    writeFile(folder / "empty.db", "");
    const std::string readOnly = (folder / "readonly.db").string();
    ASSERT_EQ(collect({readOnly, items}).status, 0);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::group_read);
    // Permission bits do not hold back the superuser, for whom the write would succeed. The case
    // then gets an empty message, which makes the loop below pass it over.
    const bool root = geteuid() == 0;
    struct Case {
        std::string database;
        std::string message;
    };
    const std::vector<Case> cases = {
        {(folder / "text.db").string(), "tindel-collect: '" + (folder / "text.db").string() +
                                            "' is not a tindel database\n"},
        {(folder / "plain.db").string(), "tindel-collect: '" + (folder / "plain.db").string() +
                                             "' is not a tindel database\n"},
        {(folder / "empty.db").string(), "tindel-collect: '" + (folder / "empty.db").string() +
                                             "' is not a tindel database\n"},
        {newer, "tindel-collect: '" + newer +
                    "' holds a collection of schema version 99, newer than the 3 this tindel "
                    "reads\n"},
        {(folder / "missing" / "x.db").string(),
         "tindel-collect: cannot write the database '" + (folder / "missing" / "x.db").string() +
             "': No such file or directory\n"},
        {readOnly, root ? "" : "tindel-collect: cannot write the database '" + readOnly +
                                   "': Permission denied\n"},
    };
    for (const Case& each : cases) {
        if (each.message.empty()) continue;
        const std::string before = readFile(each.database);
        const Outcome outcome = collect({each.database, items});
        EXPECT_EQ(outcome.status, 2) << each.database;
        EXPECT_EQ(outcome.err, each.message);
        EXPECT_EQ(outcome.out, "");
        // Refused also means untouched: the same bytes as before, and no write-ahead log left
        // beside them. For the path in a missing folder both reads are empty.
        EXPECT_EQ(readFile(each.database), before) << each.database;
        EXPECT_FALSE(fs::exists(each.database + "-wal")) << each.database;
    }
    // The missing parent folder is reported, not created.
    EXPECT_FALSE(fs::exists(folder / "missing"));
    // --info says the same of a file that is not a collection; tindel-rank reads it as pitch
    // bytes, as any file that is not a collection.
    const Outcome info = collect({"--info", (folder / "plain.db").string()});
    EXPECT_EQ(info.status, 2);
    // The case at index 1 is plain.db, so this check depends on the order of the list above.
    EXPECT_EQ(info.err, cases[1].message);
    const Outcome ranked = rank({items + "/a.pitch", (folder / "plain.db").string()});
    EXPECT_EQ(ranked.status, 0) << ranked.err;
    // A collection of a newer schema is an item that tindel-rank skips, in one line.
    const Outcome newerRanked = rank({items + "/a.pitch", newer});
    EXPECT_EQ(newerRanked.status, 2);
    EXPECT_EQ(newerRanked.err, "tindel-rank: '" + newer +
                                   "' holds a collection of schema version 99, newer than the 3 "
                                   "this tindel reads\n");
}

// Two files of one folder whose paths have the same hash (the index of the paths keeps the
// hashes only): each is stored, found, updated and removed as itself, in a new database as in
// an update.
TEST(TindelCollect, PathsOfTheSameHashAreToldApartByThePath) {
    const fs::path folder = freshFolder("hashes");
    const fs::path root = folder / "c";
    std::unordered_map<std::int64_t, std::string> names;
    std::string a, b;
    // The hash covers the whole path, the test's folder included, so no fixed pair of names would
    // do and one is searched for. The loop ends as soon as a is set.
    for (int i = 0; a.empty(); ++i) {
        const std::string name = "n" + std::to_string(i);
        const auto [at, fresh] =
            names.emplace(tindel::detail::pathHash((root / name).string()), name);
        // When the hash is already in the map, emplace changes nothing and returns the earlier
        // entry, so at->second is the first name with this hash and name the second.
        if (!fresh) std::tie(a, b) = std::pair(at->second, name);
    }
    std::mt19937 random(3);
    for (const std::string& name : {a, b, std::string("other")})
        writeFile(root / name, bytesOf(randomWalk(random, 12)));
    const std::string database = (folder / "hashes.db").string();
    const std::string query = (folder / "query").string();
    writeFile(query, bytesOf(randomWalk(random, 10)));
    // Each step touches one file of the pair while the other stays or is absent, so a lookup by
    // hash alone would update or remove the wrong one, or take the returning file for the one
    // still there. The rewritten file grows from 12 to 20 notes, so its size alone shows the
    // change.
    const std::vector<std::pair<std::function<void()>, std::string>> steps = {
        {[] {}, "3 added, 0 updated, 0 removed, 0 unchanged, 0 skipped\n"},
        {[&] { writeFile(root / b, bytesOf(randomWalk(random, 20))); },
         "0 added, 1 updated, 0 removed, 2 unchanged, 0 skipped\n"},
        {[&] { fs::remove(root / a); }, "0 added, 0 updated, 1 removed, 2 unchanged, 0 skipped\n"},
        {[&] { writeFile(root / a, bytesOf(randomWalk(random, 9))); },
         "1 added, 0 updated, 0 removed, 2 unchanged, 0 skipped\n"},
    };
    for (const auto& [change, summary] : steps) {
        change();
        const Outcome outcome = collect({database, root.string()});
        EXPECT_EQ(outcome.out, summary);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        expectSameRanking({"--all", query}, {root.string()}, {database}, summary);
    }
}

// Starts a program and returns at once with its process id, or -1 if it could not be started; the
// caller has to wait for it. Standard output goes to the file output, and standard error is
// discarded.
pid_t spawn(const std::vector<std::string>& argv, const std::string& output) {
    std::vector<char*> pointers;
    // The pointers refer to the strings in argv, which live until the call returns. The cast is
    // there because posix_spawn takes pointers to non-const characters, though it does not change
    // them, and the null added below ends the list.
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = -1;
    if (posix_spawn(&child, argv[0].c_str(), &actions, nullptr, pointers.data(), environ) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

// Returns 0 while the database does not exist yet or cannot be read, so the loop that waits for a
// first batch can simply poll it. The 10 is the length of "melodies: ", and stoul stops at the
// line end.
std::size_t storedMelodies(const std::string& database) {
    const Outcome info = collect({"--info", database});
    const std::size_t at = info.out.find("melodies: ");
    if (info.status != 0 || at == std::string::npos) return 0;
    return std::stoul(info.out.substr(at + 10));
}

TEST(TindelCollect, ABuildKilledMidwayKeepsItsBatchesAndTheNextRunCompletesIt) {
    const fs::path folder = freshFolder("killed");
    std::mt19937 random(11);
    // Enough files, read by a single thread, that the build is still at work when the first batch
    // shows up.
    constexpr int files = 30000;
    for (int i = 0; i < files; ++i)
        writeFile(folder / "c" / std::to_string(i % 100) / std::to_string(i),
                  bytesOf(randomWalk(random, 5 + random() % 30)));
    const std::string database = (folder / "killed.db").string();
    const std::string items = (folder / "c").string();
    const std::string query = (folder / "c" / "7" / "7").string();
    const pid_t child = spawn({TINDEL_COLLECT_BINARY, "-j", "1", database, items},
                              (folder / "out").string());
    // This has to hold before the kill below: a process id of -1 there would send the signal to
    // every process the user may signal.
    ASSERT_GT(child, 0);
    // Killed once a batch or two is in, while tindel-rank reads the database being written.
    std::size_t before = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls every two milliseconds, and gives up after a minute so that a build that never stores
    // anything fails the test instead of hanging it.
    while ((before = storedMelodies(database)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const Outcome during = rank({"-n", "3", query, database});
    // SIGKILL cannot be caught, so the build gets no chance to finish a batch or tidy up, and what
    // is found afterwards is what it had already committed.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // A build that finished by itself would make the checks below meaningless, so the test fails
    // here unless the signal ended it.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the build ended before it could be killed";
    EXPECT_EQ(during.status, 0) << during.err;
    EXPECT_GT(before, 0u);
    const std::size_t kept = storedMelodies(database);
    // More batches may have gone in between the last poll and the kill, hence at least as many and
    // not exactly as many.
    EXPECT_GE(kept, before);
    const auto [keptCounts, rowCounts] = storedCounts(database);
    // Rows and counts have to agree even after the kill, which they do only if each batch stores
    // both in one transaction.
    EXPECT_EQ(keptCounts, rowCounts);
    EXPECT_LT(kept, static_cast<std::size_t>(files));
    // The next run reads only what is missing.
    const Outcome rest = collect({database, items});
    EXPECT_EQ(rest.status, 0) << rest.err;
    // The kept melodies have to count as unchanged and only the others as added: with 8000 kept,
    // 22000 would be added.
    EXPECT_EQ(rest.out, std::to_string(files - kept) + " added, 0 updated, 0 removed, " +
                            std::to_string(kept) + " unchanged, 0 skipped\n");
    expectSameRanking({"-n", "10", query}, {items}, {database}, "after the kill");
}

TEST(TindelCollect, CommandLineErrors) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    // These are refused while the command line is parsed, before a DB is looked at, so x.db need
    // not exist.
    const std::vector<Case> cases = {
        {{}, "tindel-collect: needs a DB (see tindel-collect --help)\n"},
        {{"--bogus", "x.db"}, "tindel-collect: unknown option '--bogus' (see tindel-collect --help)\n"},
        {{"--track", "0", "x.db", "c"},
         "tindel-collect: --track needs a whole number from 1 to 65535, not '0' (see "
         "tindel-collect --help)\n"},
        {{"--info", "x.db", "c"}, "tindel-collect: --info takes the DB alone (see tindel-collect "
                                  "--help)\n"},
    };
    for (const Case& each : cases) {
        const Outcome outcome = collect(each.arguments);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, each.message);
    }
    // A new database with no PATH has nothing to update from, and is not left behind.
    const fs::path folder = freshFolder("nopath");
    const Outcome outcome = collect({(folder / "x.db").string()});
    EXPECT_EQ(outcome.status, 2);
    // The command line itself is valid, as a DB alone means an update, so this message comes from
    // the build and lacks the pointer to --help that the ones above end with.
    EXPECT_EQ(outcome.err,
              "tindel-collect: no PATH given, and the database holds none to update from\n");
}

}  // namespace
