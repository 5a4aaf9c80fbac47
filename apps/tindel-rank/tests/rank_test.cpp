// End-to-end tests of the built tindel-rank on collections that the tests write.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/runTindel.h"
#include "ranking/ranking.h"
#include "midi/smfWriter.h"

using namespace tindel::detail;

namespace {

namespace fs = std::filesystem;
using Melody = std::vector<std::uint8_t>;

// Every run in these tests goes through here or, when the child needs extra setup, straight to
// runArgv. The program's own name goes in front because argv[0] is not an argument:
// rank({"--help"}) starts the built binary with the two strings "tindel-rank" and "--help".
Outcome rank(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{"tindel-rank"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runArgv(TINDEL_RANK_BINARY, argv);
}

// Creates the parent folders too, so a test can name a path such as root / "c" / "good" without
// making "c" first. The stream is a temporary that closes at the end of its statement, so the
// bytes are in the file before the next run of the program reads it. An existing file is replaced.
void writeFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The raw form of a melody: one byte per note, with no header or separator. The notes {60, 62}
// become the two bytes "<>", and an empty melody gives an empty file.
std::string bytesOf(const Melody& melody) { return {melody.begin(), melody.end()}; }

// A MIDI file of one track on channel 1 holding the notes, one after the other.
std::string midiOf(const Melody& notes) {
    // Each note starts with no delay after the one before it has ended and lasts 240 ticks, so the
    // notes never overlap and their order in the file is the order of the melody. Status 0x90 is a
    // note-on and 0x80 a note-off, both on channel 1.
    std::string track;
    for (const std::uint8_t note : notes)
        track += smfEvent(0, {0x90, note, 100}) + smfEvent(240, {0x80, note, 0});
    return smfFile(0, 480, {track});
}

// The lines of a table, each split at tabs (or commas), header included.
std::vector<std::vector<std::string>> table(const std::string& text, char separator = '\t') {
    // Splits at every separator and knows nothing of quotes, so it suits CSV whose fields hold no
    // comma. An empty line gives a row of no fields, and empty cells inside a line are kept as
    // empty strings, which keeps the column numbers right.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::string field;
        std::istringstream parts(line);
        while (std::getline(parts, field, separator)) fields.push_back(field);
        // getline reports no last field when the line ends in the separator: "a\t" would give just
        // {"a"}. The empty cell is added here, so that "a\t" has two fields and "a\t\t" three.
        if (!line.empty() && line.back() == separator) fields.push_back("");
        rows.push_back(fields);
    }
    return rows;
}

// "q0", "q1", ...: the name of query i (built without "literal" + string, on which g++ 12
// warns falsely).
std::string queryName(std::size_t i) {
    std::string name = std::to_string(i);
    name.insert(name.begin(), 'q');
    return name;
}

// A folder of its own under the tests' temporary directory.
fs::path freshFolder(const std::string& name) {
    // writeFixture returns the path of the marker it writes, and its parent is the temporary
    // folder wanted here. What an earlier run left under the name is removed first. A second call
    // with the same name would delete the first caller's files, so each test needs a name that no
    // other one uses.
    const fs::path folder = fs::path(writeFixture(name + ".marker", "")).parent_path() / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

// A collection of variants of a few random tunes (transposed, with notes changed and dropped),
// in nested folders, raw and as MIDI; the query is a variant of the first tune.
struct Collection {
    fs::path root, query;
    // The melody kept here is what the library is given to work out the expected results, so it
    // must hold the same notes as the file at that path, whether that file is raw or MIDI.
    std::vector<std::pair<std::string, Melody>> items;  // path as tindel-rank prints it, melody
};

// The seed is fixed and the raw generator output is reduced with %, with no library distribution
// in between, so each run builds the same files. Adding, removing or reordering a call of random()
// changes every value drawn after it, and with it the ranking that the tests see.
Collection makeCollection(const std::string& name) {
    Collection c;
    c.root = freshFolder(name);
    std::mt19937 random(314);
    std::vector<Melody> tunes;
    for (int tune = 0; tune < 5; ++tune) {
        // A tune has 20 to 59 notes, each from 55 to 78. The bounds leave room for what follows: a
        // shift of 5 either way stays within 50 to 83, far inside the MIDI range of 0 to 127.
        Melody melody(20 + random() % 40);
        for (std::uint8_t& note : melody) note = static_cast<std::uint8_t>(55 + random() % 24);
        tunes.push_back(melody);
    }
    for (int i = 0; i < 40; ++i) {
        // Tune number i % 5 is the source of item i, so items 0, 5, 10 and so on up to 35 are the
        // variants of the first tune. The ranking test relies on this to recognise them by the
        // number in their name.
        Melody melody = tunes[static_cast<std::size_t>(i) % tunes.size()];
        const int shift = static_cast<int>(random() % 11) - 5;
        for (std::uint8_t& note : melody) note = static_cast<std::uint8_t>(note + shift);
        // Zero, one or two edits, each dropping a note or overwriting it with one from 50 to 79.
        // At most two notes are dropped from at least 20, so the melody never becomes empty and
        // the % melody.size() below never divides by zero.
        for (unsigned edit = random() % 3; edit > 0; --edit) {
            const std::size_t at = random() % melody.size();
            if (random() % 2) melody.erase(melody.begin() + static_cast<long>(at));
            else melody[at] = static_cast<std::uint8_t>(50 + random() % 30);
        }
        // Items 0, 4, 8 and so on are MIDI and the others raw; odd items go one folder deeper.
        // Item 4 is set1/tune4.mid and item 7 is set1/deep/tune7.pitch. For even items the empty
        // path component adds no folder.
        const bool midi = i % 4 == 0;
        const fs::path path = c.root / ("set" + std::to_string(i % 3)) / (i % 2 ? "deep" : "") /
                              ("tune" + std::to_string(i) + (midi ? ".mid" : ".pitch"));
        writeFile(path, midi ? midiOf(melody) : bytesOf(melody));
        // The tests compare this string with the item column exactly, and also sort by it, so it
        // is stored in normal form, without doubled separators or dot components.
        c.items.push_back({path.lexically_normal().string(), melody});
    }
    Melody query = tunes[0];
    // The query lies a fourth above the first tune and has its fourth note raised by one more. An
    // item made from that tune with shift s is therefore s - 5 semitones from the query: a shift
    // of -2 is found at transposition -7.
    for (std::uint8_t& note : query) note = static_cast<std::uint8_t>(note + 5);
    query[3] = static_cast<std::uint8_t>(query[3] + 1);
    // The query is written beside the collection's folder and not inside it, so a run over c.root
    // does not find it as one more item and the count of 40 items holds.
    c.query = c.root.parent_path() / (name + "-query.pitch");
    writeFile(c.query, bytesOf(query));
    return c;
}

// Built at the first call and shared by all tests of the process. The tests must treat its files
// as read-only, since a changed or added file would break the expected rows of whichever test runs
// later.
const Collection& sharedCollection() {
    static const Collection collection = makeCollection("collection");
    return collection;
}

// Used for the query, for pages and for checking that an old file is untouched. Binary mode keeps
// each byte as it is. A file that cannot be opened gives an empty melody, which then fails the
// comparison that follows.
Melody readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The expected table is computed in this process by calling the library on the melodies in memory,
// then compared with the rows that the program printed after reading the files. Reading, decoding
// of MIDI, ranking and printing must all agree for the rows to match.
TEST(TindelRank, RankingIsTheLibrarysDistanceOfEachItem) {
    const Collection& c = sharedCollection();
    const Melody query = readBytes(c.query);
    const Outcome outcome = rank({"--all", c.query.string(), c.root.string()});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    const auto rows = table(outcome.out);
    ASSERT_EQ(rows.size(), c.items.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"rank", "query", "item", "distance",
                                                 "transposition", "query_length", "item_length"}));
    // The expected order: by the library's d_ID^t, ties by path.
    std::vector<std::tuple<int, std::string, int, std::size_t>> expected;
    // The tuple's order is the sort order: distance first, then path. Paths are unique, so the
    // transposition and the length never decide a tie and are carried along just for the row.
    // Strings compare byte by byte, which puts "tune10" before "tune2".
    for (const auto& [path, melody] : c.items) {
        const tindel::TranspositionResult r = tindel::transpositionInvariantDistance(query, melody);
        expected.emplace_back(r.distance, path, r.transposition, melody.size());
    }
    std::sort(expected.begin(), expected.end());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [distance, path, transposition, length] = expected[i];
        EXPECT_EQ(rows[i + 1], (std::vector<std::string>{
                                   std::to_string(i + 1), c.query.string(), path,
                                   std::to_string(distance), std::to_string(transposition),
                                   std::to_string(query.size()), std::to_string(length)}));
    }
    // The query is the first tune a fourth up with one note raised: a variant of the first tune
    // (items 0, 5, 10, ...) comes first, transposed back down.
    const std::string& first = rows[1][2];
    // The last "tune" is the one in the file name, even if a folder above has the word in its
    // path. stoi stops at the dot: "tune35.pitch" gives 35, and 35 % 5 is 0, a variant of the
    // first tune.
    const std::size_t number = first.rfind("tune") + 4;
    EXPECT_EQ(std::stoi(first.substr(number)) % 5, 0) << first;
    EXPECT_LT(std::stoi(rows[1][4]), 0);
}

TEST(TindelRank, OneThreadAndEightGiveTheSameBytes) {
    const Collection& c = sharedCollection();
    // Between them the runs cover the four measures, the three formats, limited and full output,
    // and pruning switched off. A result that depended on which thread finished first would show
    // up as a difference in bytes.
    const std::vector<std::vector<std::string>> runs = {
        {"-n", "5"},
        {"--all", "--format", "json"},
        {"--measure", "normalized", "--format", "csv"},
        {"--measure", "local", "-n", "12"},
        {"--measure", "occurrences", "-k", "2", "--all"},
        {"--no-prune", "-n", "7"},
    };
    for (const std::vector<std::string>& options : runs) {
        // Each run gets its own copy of the options, as both are extended with a different thread
        // count and the positional arguments. Comparing whole outputs covers order, numbers and
        // layout at once; the check that the output is not empty keeps two blank results from
        // passing as equal.
        std::vector<std::string> one = options, eight = options;
        one.insert(one.end(), {"-j", "1", c.query.string(), c.root.string()});
        eight.insert(eight.end(), {"-j", "8", c.query.string(), c.root.string()});
        const Outcome a = rank(one), b = rank(eight);
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_FALSE(a.out.empty());
        EXPECT_EQ(a.out, b.out) << "with " << options.front();
    }
    // Pruning changes nothing either.
    const Outcome pruned = rank({"--all", c.query.string(), c.root.string()});
    // Pruning may skip work for items that cannot improve the ranking, but it must not alter a
    // printed distance. With --all every item is printed, so a distance cut short for a poor item
    // would be visible here.
    const Outcome full = rank({"--all", "--no-prune", c.query.string(), c.root.string()});
    EXPECT_EQ(pruned.out, full.out);
}

// Whole outputs are compared, header and tabs included, so this test fixes the column layout of
// each measure. The global distance counts notes added and notes dropped: the five-note query and
// far.mid share one note at best, which gives 5 + 3 - 2 = 6.
TEST(TindelRank, EachMeasureOnACaseWorkedOutByHand) {
    const fs::path root = freshFolder("hand");
    writeFile(root / "q", bytesOf({60, 62, 64, 65, 67}));
    writeFile(root / "c" / "fifthUp", bytesOf({67, 69, 71, 72, 74}));      // the query + 7
    writeFile(root / "c" / "longer", bytesOf({60, 62, 64, 65, 67, 69}));   // one note added
    // The gaps of 16 semitones are wider than the query's whole span of 7, so no transposition can
    // match two of these notes. Several match one; the expected -12 (48 against 60) is the one
    // nearest to zero, ahead of -14 (48 against 62) and -19 (48 against 67).
    writeFile(root / "c" / "far.mid", midiOf({16, 32, 48}));               // 48 is 60 - 12
    const std::string q = (root / "q").string(), c = (root / "c").string();
    const std::string up = c + "/fifthUp", longer = c + "/longer", far = c + "/far.mid";
    // The normalized distance is the global one divided by the sum of both lengths, 1 / (5 + 6)
    // for longer. Start and end count from 1 and include both ends, so a five-note match at the
    // front is 1 to 5. Under occurrences more places rank first, and an item with none leaves its
    // distance, transposition, start and end cells empty.
    struct Case {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {
        {{},
         "rank\tquery\titem\tdistance\ttransposition\tquery_length\titem_length\n"
         "1\t" + q + "\t" + up + "\t0\t7\t5\t5\n"
         "2\t" + q + "\t" + longer + "\t1\t0\t5\t6\n"
         "3\t" + q + "\t" + far + "\t6\t-12\t5\t3\n"},
        // 1 / 11 and 6 / 8.
        {{"--measure", "normalized", "-n", "2"},
         "rank\tquery\titem\tdistance\ttransposition\tquery_length\titem_length\n"
         "1\t" + q + "\t" + up + "\t0\t7\t5\t5\n"
         "2\t" + q + "\t" + longer + "\t0.09090909090909091\t0\t5\t6\n"},
        // The whole query inside longer and fifthUp, tied and so by path; one note of far.
        {{"--measure", "local"},
         "rank\tquery\titem\tdistance\ttransposition\tstart\tend\tquery_length\titem_length\n"
         "1\t" + q + "\t" + up + "\t0\t7\t1\t5\t5\t5\n"
         "2\t" + q + "\t" + longer + "\t0\t0\t1\t5\t5\t6\n"
         "3\t" + q + "\t" + far + "\t4\t-12\t3\t3\t5\t3\n"},
        // Within 1 in longer: ends 4 (one note short), 5 (exact), 6 (one added); in fifthUp
        // 4 and 5; none in far.
        {{"--measure", "occurrences", "-k", "1", "--format", "csv"},
         "rank,query,item,occurrences,distance,transposition,start,end,query_length,item_length\n"
         "1," + q + "," + longer + ",3,0,0,1,5,5,6\n"
         "2," + q + "," + up + ",2,0,7,1,5,5,5\n"
         "3," + q + "," + far + ",0,,,,,5,3\n"},
    };
    // The options go in front and the query and collection last. With no options at all the
    // program falls back to the global measure and the tab-separated table, which is what the
    // first case checks.
    for (const Case& each : cases) {
        std::vector<std::string> arguments = each.options;
        arguments.insert(arguments.end(), {q, c});
        const Outcome outcome = rank(arguments);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, each.expected);
    }
}

// Eight entries are made and one can be ranked. Bad items must not stop the run: the good one is
// still printed, each other gets its reason on standard error, and the status tells that something
// was skipped. The file cut.mid keeps 30 bytes: 14 of file header, 8 of track header and 8 of
// events, so it ends well before its track does.
TEST(TindelRank, BadItemsAreSkippedWithAWarningEach) {
    const fs::path root = freshFolder("bad");
    writeFile(root / "q", bytesOf({60, 62, 64}));
    writeFile(root / "c" / "good", bytesOf({62, 64, 66}));
    writeFile(root / "c" / "empty", "");
    // A header chunk that ends early.
    writeFile(root / "c" / "damaged.mid", std::string("MThd\0\0", 6));
    writeFile(root / "c" / "silent.mid", smfFile(0, 480, {""}));
    // A good file cut short inside its track, and one whose only notes are drums (channel 10).
    writeFile(root / "c" / "cut.mid", midiOf({60, 62, 64, 65}).substr(0, 30));
    // Status 0x99 is a note-on for channel 10, which General MIDI reserves for percussion. The
    // file is well formed and has a note, so it needs a different reason from the one given for
    // silent.mid, which has no notes at all.
    writeFile(root / "c" / "drums.mid",
              smfFile(0, 480, {smfEvent(0, {0x99, 36, 100}) + smfEvent(240, {0x89, 36, 0})}));
    // The link exists but its target does not, so the walk through the folder meets an entry that
    // is no regular file. It must still be named in a warning and counted, not passed over in
    // silence.
    fs::create_symlink(root / "nowhere", root / "c" / "dangling");
    // Reading /proc/self/mem at offset 0 fails with an I/O error, even for root.
    fs::create_symlink("/proc/self/mem", root / "c" / "unreadable");
    const std::string c = (root / "c").string();
    const Outcome outcome = rank({(root / "q").string(), c});
    // Status 3 means that the ranking was made but some items were left out of it. It differs from
    // 0, a run with nothing skipped, and from 2, which the tests of refused runs expect.
    EXPECT_EQ(outcome.status, 3);
    const auto rows = table(outcome.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][2], c + "/good");
    // The lines for damaged files stop at the colon, so the decoder's wording after it is free to
    // change. The others end in a newline and are therefore fixed to the last character.
    for (const std::string& line : {
             "tindel-rank: skipping '" + c + "/empty': empty file\n",
             "tindel-rank: skipping '" + c + "/dangling': No such file or directory\n",
             "tindel-rank: skipping '" + c + "/unreadable': Input/output error\n",
             "tindel-rank: skipping '" + c + "/damaged.mid': damaged MIDI file: ",
             "tindel-rank: skipping '" + c + "/silent.mid': no notes\n",
             "tindel-rank: skipping '" + c + "/cut.mid': damaged MIDI file: ",
             "tindel-rank: skipping '" + c +
                 "/drums.mid': no notes apart from percussion on channel 10\n",
             std::string("tindel-rank: skipped 7 of 8 items\n"),
         })
        EXPECT_NE(outcome.err.find(line), std::string::npos) << line << "in\n" << outcome.err;
    // Seven warnings and the summary make eight lines. The searches above show that each expected
    // line is there; this count shows that there is no further one.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 8) << outcome.err;

    // --quiet silences the messages but not the result: the status is still 3, so a script that
    // hides the warnings can tell that items were skipped, and the table is the same.
    const Outcome quiet = rank({"--quiet", (root / "q").string(), c});
    EXPECT_EQ(quiet.status, 3);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(quiet.out, outcome.out);
}

TEST(TindelRank, BadOptionsAndQueriesStopWithOneLine) {
    const Collection& c = sharedCollection();
    // The names "missing" and "none" used in the cases are never created in this folder, which is
    // what makes their messages end in "No such file or directory". Adding a file of either name
    // would change what those cases test.
    const fs::path root = freshFolder("refused");
    writeFile(root / "empty", "");
    writeFile(root / "damaged.mid", std::string("MThd\0\0", 6));
    const std::string q = c.query.string(), coll = c.root.string();
    // The message is the start of the expected line after the program's name, not always the whole
    // of it. This lets a case stop where the text depends on the system or on the decoder, as
    // after "damaged MIDI file: ". In the third case -n takes the query's path as its value, so
    // the path is refused as a number.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"--fast", q, coll}, "unknown option '--fast'"},
        {{"-n", "0", q, coll}, "-n needs a whole number from 1 to 1000000000, not '0'"},
        {{"-n", q, coll}, "-n needs a whole number"},
        {{"-j", "x", q, coll}, "-j needs a whole number from 1 to 1024, not 'x'"},
        {{"--measure", "best", q, coll},
         "--measure is global, normalized, local or occurrences, not 'best'"},
        {{"--measure", "occurrences", q, coll}, "--measure occurrences needs -k"},
        {{"-k", "2", q, coll}, "-k goes with --measure occurrences only"},
        {{"--format", "xml", q, coll}, "--format is tsv, csv or json, not 'xml'"},
        {{"--matrix", q, coll}, "--matrix goes with --queries only"},
        {{"-n", "3", "--all", q, coll}, "-n and --all do not go together"},
        {{"--channel", "17", q, coll}, "--channel needs a whole number from 1 to 16, not '17'"},
        {{"--all=yes", q, coll}, "--all takes no value"},
        {{q}, "needs a QUERY and at least one COLLECTION"},
        {{"--queries", coll}, "needs at least one COLLECTION"},
        {{"--bad\x1b[31m", q, coll}, "unknown option '--bad\\x1b[31m'"},
        {{(root / "missing").string(), coll},
         "cannot read the query '" + (root / "missing").string() + "': No such file or directory"},
        {{(root / "empty").string(), coll},
         "cannot read the query '" + (root / "empty").string() + "': empty file"},
        {{(root / "damaged.mid").string(), coll},
         "cannot read the query '" + (root / "damaged.mid").string() + "': damaged MIDI file: "},
        {{"--queries", (root / "none").string(), coll},
         "cannot read the query '" + (root / "none").string() + "': No such file or directory"},
        // The page: checked before the ranking, and never written over an input.
        {{"--html", "", q, coll}, "--html needs a file name"},
        {{"--queries", coll, "--matrix", "--html", (root / "p.html").string(), coll},
         "--html shows ranked results; it does not go with --matrix"},
        // The file that cannot be made is the temporary one beside the page: the message names
        // it, not the page (which may exist, as /proc/version does).
        {{"--html", (root / "none" / "p.html").string(), q, coll},
         "cannot write the page '" + (root / "none" / "p.html").string() +
             "': cannot make the temporary file '" + (root / "none" / ".p.html.XXXXXX").string() +
             "': No such file or directory"},
        {{"--html", "/proc/version", q, coll},
         "cannot write the page '/proc/version': cannot make the temporary file "
         "'/proc/.version.XXXXXX': "},
        {{"--html", root.string(), q, coll},
         "cannot write the page '" + root.string() + "': not a regular file"},
        {{"--html", "/dev/null", q, coll}, "cannot write the page '/dev/null': not a regular file"},
        {{"--html", q, q, coll}, "will not write the page over the query '" + q + "'"},
        {{"--html", c.items[3].first, q, coll},
         "will not write the page over the item '" + c.items[3].first + "'"},
    };
    // Each refusal must keep three promises: status 2, nothing on standard output, so that a
    // pipeline never receives half a table, and exactly one line on standard error. That count
    // also shows that control characters or newlines in an argument do not spill into the message.
    for (const Case& each : cases) {
        const Outcome outcome = rank(each.arguments);
        SCOPED_TRACE(each.message);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        // rfind with position 0 can match at the very start alone, so this tests for a prefix
        // without searching the rest of the line.
        EXPECT_EQ(outcome.err.rfind("tindel-rank: " + each.message, 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
}

TEST(TindelRank, JsonParsesAndHoldsTheTable) {
    const Collection& c = sharedCollection();
    for (const char* measure : {"global", "normalized", "local", "occurrences"}) {
        SCOPED_TRACE(measure);
        std::vector<std::string> options{"--measure", measure, "-n", "4"};
        // Occurrences is refused without -k and the other measures are refused with it, so the
        // option is added for this measure alone.
        if (std::string(measure) == "occurrences") options.insert(options.end(), {"-k", "3"});
        std::vector<std::string> json = options, tsv = options;
        json.insert(json.end(), {"--format", "json", c.query.string(), c.root.string()});
        tsv.insert(tsv.end(), {c.query.string(), c.root.string()});
        // The same ranking is printed twice, as JSON and as a tab-separated table, and the two are
        // compared. Neither is compared with the library here; the distance test does that for the
        // default measure.
        const Outcome document = rank(json), lines = rank(tsv);
        ASSERT_EQ(document.status, 0) << document.err;
        const nlohmann::json parsed = nlohmann::json::parse(document.out);
        EXPECT_EQ(parsed["measure"], measure);
        EXPECT_EQ(parsed["items"], c.items.size());
        EXPECT_EQ(parsed["skipped"], 0);
        ASSERT_EQ(parsed["queries"].size(), 1u);
        const nlohmann::json& query = parsed["queries"][0];
        EXPECT_EQ(query["query"], c.query.string());
        const auto rows = table(lines.out);
        ASSERT_EQ(query["results"].size(), rows.size() - 1);
        for (std::size_t i = 0; i < query["results"].size(); ++i) {
            const nlohmann::json& result = query["results"][i];
            const std::vector<std::string>& row = rows[i + 1];
            EXPECT_EQ(result["rank"], i + 1);
            EXPECT_EQ(result["item"], row[2]);
            // Columns 0 to 2 are rank, query and item: the first and third were just compared, and
            // the query is named once on the enclosing object. From there on the table's header
            // supplies the key, so a column and its JSON field must have the same name.
            for (std::size_t column = 3; column < row.size(); ++column) {
                const std::string& name = rows[0][column];
                // This column is not looked up in the result. The lookup below goes through a
                // const object, where operator[] requires the key to exist, so a name that a
                // result lacks has to be passed over before it.
                if (name == "query_length") continue;
                const nlohmann::json& value = result[name];
                // A fraction can be written differently in the two formats, 0.0 against 0 for
                // example, so floating values are compared as numbers. Others are compared as
                // text, with null standing for an empty cell, as for an item without occurrences.
                if (value.is_number_float())
                    EXPECT_DOUBLE_EQ(value.get<double>(), std::stod(row[column])) << name;
                else
                    EXPECT_EQ(value.is_null() ? "" : value.dump(), row[column]) << name;
            }
        }
    }
}

TEST(TindelRank, PathsAreEscapedInTablesAndWarnings) {
    // The melodies fix the order of the rows. Against 1 2 3 the first item is equal (distance 0),
    // 1 2 4 has one note dropped and one added (2), and 1 2 5 6 has one dropped and two added (3).
    // The fourth file is empty, so its name appears in a warning and not in the table.
    const fs::path root = freshFolder("escaped");
    writeFile(root / "q", bytesOf({1, 2, 3}));
    writeFile(root / "c" / "new\nline", bytesOf({1, 2, 3}));
    writeFile(root / "c" / "tab\tand,comma", bytesOf({1, 2, 4}));
    writeFile(root / "c" / "caf\xc3\xa9", bytesOf({1, 2, 5, 6}));
    writeFile(root / "c" / "bad\xff\x1b", "");
    const std::string c = (root / "c").string();
    const Outcome tsv = rank({(root / "q").string(), c});
    EXPECT_EQ(tsv.status, 3);
    const auto rows = table(tsv.out);
    // A raw newline in the first name would split its row in two, and a raw tab would add a
    // column, so the header and three rows show that both were escaped. Valid UTF-8 such as the
    // two bytes of é passes through unchanged.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][2], c + "/new\\nline");
    EXPECT_EQ(rows[2][2], c + "/tab\\tand,comma");
    EXPECT_EQ(rows[3][2], c + "/caf\xc3\xa9");
    EXPECT_NE(tsv.err.find("skipping '" + c + "/bad\\xff\\x1b': empty file\n"), std::string::npos)
        << tsv.err;
    // The comma stays as it is in the tab-separated table, but in CSV it would end the field, so
    // there the path is put in double quotes. The tab is still shown as a backslash and a t.
    const Outcome csv = rank({"--format", "csv", "--quiet", (root / "q").string(), c});
    EXPECT_NE(csv.out.find(",\"" + c + "/tab\\tand,comma\","), std::string::npos) << csv.out;
}

TEST(TindelRank, ManyQueriesAndTheMatrix) {
    const Collection& c = sharedCollection();
    const fs::path queries = freshFolder("queries");
    std::vector<Melody> melodies;
    for (int i = 0; i < 3; ++i) {
        // Items 1, 8 and 15 serve as queries. Item 8 is MIDI in the collection and raw here, so
        // finding itself at distance 0 also shows that both forms give the same melody.
        melodies.push_back(c.items[static_cast<std::size_t>(i) * 7 + 1].second);
        writeFile(queries / queryName(static_cast<std::size_t>(i)), bytesOf(melodies.back()));
    }
    const Outcome ranked = rank({"--queries", queries.string(), "-n", "2", c.root.string()});
    ASSERT_EQ(ranked.status, 0) << ranked.err;
    const auto rows = table(ranked.out);
    // One header for all queries, then two rows for each of the three. Query i has rows 1 + 2i and
    // 2 + 2i, that is 1 and 2, 3 and 4, 5 and 6, and its ranks start again from 1.
    ASSERT_EQ(rows.size(), 7u);
    for (int i = 0; i < 3; ++i) {
        // Each query is an item of the collection, so it finds itself first.
        EXPECT_EQ(rows[1 + 2 * i][1], (queries / queryName(static_cast<std::size_t>(i))).string());
        EXPECT_EQ(rows[1 + 2 * i][3], "0");
        EXPECT_EQ(rows[2 + 2 * i][0], "2");
    }

    const Outcome matrix = rank({"--queries", queries.string(), "--matrix", "--measure", "local",
                                 c.root.string()});
    ASSERT_EQ(matrix.status, 0) << matrix.err;
    // The matrix is separated by commas although no format was asked for. It has one header row
    // and one row per query, with the query's path in the first cell.
    const auto cells = table(matrix.out, ',');
    ASSERT_EQ(cells.size(), 4u);
    // Columns follow the order of the paths, not the order in which the items were made, so a
    // sorted copy is needed. The first column holds the queries, hence item i is found in column i
    // + 1.
    std::vector<std::pair<std::string, Melody>> items = c.items;
    std::sort(items.begin(), items.end());
    ASSERT_EQ(cells[0].size(), items.size() + 1);
    EXPECT_EQ(cells[0][0], "query");
    for (std::size_t q = 0; q < 3; ++q) {
        EXPECT_EQ(cells[q + 1][0], (queries / queryName(q)).string());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(cells[0][i + 1], items[i].first);
            const tindel::Score local =
                tindel::score(melodies[q], items[i].second, tindel::Measure::local);
            EXPECT_EQ(cells[q + 1][i + 1], std::to_string(local.distance));
        }
    }
}

TEST(TindelRank, ShardsConcatenateIntoTheOutputOfOneRun) {
    const Collection& c = sharedCollection();
    // Five queries, q0 to q4, divided among up to seven shares. Fewer shares than queries, as many
    // and more are all tried, and uneven divisions such as five into two or three too.
    const fs::path queries = freshFolder("shardQueries");
    for (std::size_t i = 0; i < 5; ++i)
        writeFile(queries / queryName(i), bytesOf(c.items[i * 7 + 2].second));
    const std::vector<std::vector<std::string>> runs = {
        {"-n", "3"}, {"--format", "csv", "--measure", "normalized"}, {"--matrix"}};
    for (const std::vector<std::string>& options : runs) {
        std::vector<std::string> arguments = options;
        arguments.insert(arguments.end(), {"--queries", queries.string(), c.root.string()});
        const Outcome whole = rank(arguments);
        ASSERT_EQ(whole.status, 0) << whole.err;
        // More shares than queries too: the shares beyond the queries write nothing.
        for (const std::size_t shares : {1, 2, 3, 5, 7}) {
            // The shares run in order from 1 and their outputs are joined with nothing in between.
            // For the result to equal one run, the header must appear once, so it cannot be
            // printed by each share, and a share without queries must print nothing and still end
            // with status 0.
            std::string joined;
            for (std::size_t share = 1; share <= shares; ++share) {
                std::vector<std::string> sharded = arguments;
                sharded.insert(sharded.begin(),
                               {"--shard", std::to_string(share) + "/" + std::to_string(shares)});
                const Outcome part = rank(sharded);
                ASSERT_EQ(part.status, 0) << part.err;
                joined += part.out;
            }
            SCOPED_TRACE(options.front() + " in " + std::to_string(shares) + " shares");
            EXPECT_EQ(joined, whole.out);
        }
    }
    // JSON output is one document, so the parts of several runs could not simply be joined, and
    // the combination is refused. For 4/3 both numbers are valid by themselves; the refusal comes
    // from comparing them.
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } refused[] = {
        {{"--shard", "1/2", c.query.string(), c.root.string()}, "--shard goes with --queries only"},
        {{"--shard", "1/2", "--format", "json", "--queries", queries.string(), c.root.string()},
         "--shard does not go with --format json"},
        {{"--shard", "2", "--queries", queries.string(), c.root.string()},
         "--shard needs I/N (share I of N, from 1), not '2'"},
        {{"--shard", "0/3", "--queries", queries.string(), c.root.string()},
         "--shard needs a whole number from 1 to 1000000, not '0'"},
        {{"--shard", "4/3", "--queries", queries.string(), c.root.string()},
         "--shard I/N needs I from 1 to N, not '4/3'"},
        {{"--shard", "1/", "--queries", queries.string(), c.root.string()},
         "--shard needs a whole number from 1 to 1000000, not ''"},
    };
    for (const Case& each : refused) {
        const Outcome outcome = rank(each.arguments);
        SCOPED_TRACE(each.message);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("tindel-rank: " + each.message, 0), 0u) << outcome.err;
    }
}

TEST(TindelRank, HelpVersionAndProgress) {
    const Outcome help = rank({"--help"});
    EXPECT_EQ(help.status, 0);
    // Two spaces before the option and one after it tie the match to the option's own entry in the
    // list. A plain search for "-n" would also succeed inside "--no-prune".
    for (const char* option :
         {"--measure", "-k", "-n", "--all", "--format", "--queries", "--matrix", "--html", "-j",
          "--track", "--channel", "--highest", "--progress", "--quiet", "--no-prune",
          "--max-notes", "--help",
          "--version"})
        EXPECT_NE(help.out.find(std::string("  ") + option + " "), std::string::npos) << option;
    const Outcome version = rank({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tindel-rank " TINDEL_VERSION "\n");

    // Standard error is a file here: no progress line unless asked for.
    const Collection& c = sharedCollection();
    const Outcome silent = rank({c.query.string(), c.root.string()});
    EXPECT_EQ(silent.err, "");
    const std::string root = c.root.string();
    // --progress forces the line that is otherwise left out when standard error is no terminal.
    // With --all, the full local measure and no pruning, the run has much more to do than the
    // silent one above.
    const Outcome shown = rank({"--progress", "--no-prune", "--measure", "local", "--all",
                                c.query.string(), root, root, root});
    EXPECT_EQ(shown.status, 0);
    // Drawn at the start at least, and cleared at the end.
    EXPECT_EQ(shown.err.rfind("\r\x1b[K", 0), 0u) << shown.err;
    EXPECT_NE(shown.err.find(" items"), std::string::npos);
    // The sequence has four characters: a carriage return, and the three of the escape code that
    // erases to the end of the line. Ending on it means that the shell's prompt or a later message
    // starts on a clean line, and no newline may be left behind either.
    EXPECT_EQ(shown.err.substr(shown.err.size() - 4), "\r\x1b[K");
    EXPECT_EQ(std::count(shown.err.begin(), shown.err.end(), '\n'), 0);
}

// The files of a folder, by name.
std::vector<std::string> listing(const fs::path& folder) {
    // Names beginning with a dot are listed too, so a temporary file left beside a page would show
    // up. The iterator's order is unspecified, which is why the names are sorted before they are
    // compared. Subfolders are not entered.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string readText(const fs::path& path) {
    const Melody bytes = readBytes(path);
    return {bytes.begin(), bytes.end()};
}

// --html adds the page and changes nothing else: the same output, one drawing per result, a
// file replaced in place (its mode kept, through a link to it), nothing left beside it.
TEST(TindelRank, HtmlWritesThePageBesideTheOutput) {
    const Collection& c = sharedCollection();
    const fs::path folder = freshFolder("page");
    const fs::path page = folder / "results.html";
    const Outcome plain = rank({"-n", "4", c.query.string(), c.root.string()});
    const Outcome paged =
        rank({"-n", "4", "--html", page.string(), c.query.string(), c.root.string()});
    ASSERT_EQ(paged.status, 0) << paged.err;
    EXPECT_EQ(paged.err, "");
    EXPECT_EQ(paged.out, plain.out);
    std::string html = readText(page);
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    // The closing tag and its newline are eight characters. Finding them at the very end shows
    // that the page was written to its last byte.
    EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
    EXPECT_EQ(std::count(html.begin(), html.end(), '\0'), 0);
    std::size_t svgs = 0;
    for (std::size_t at = html.find("<svg"); at != std::string::npos;
         at = html.find("<svg", at + 1))
        ++svgs;
    EXPECT_EQ(svgs, 4u);
    const auto rows = table(plain.out);
    for (std::size_t row = 1; row < rows.size(); ++row)
        EXPECT_NE(html.find(rows[row][2]), std::string::npos) << rows[row][2];
    // The mask can be read just by setting it, so it is changed and put back at once. A new page
    // should have the mode that an ordinary new file gets: with a mask of 022 that is 0666 & ~022
    // = 0644, not the 0600 that mkstemp gives a temporary file.
    const mode_t mask = umask(022);
    umask(mask);
    EXPECT_EQ(fs::status(page).permissions(), static_cast<fs::perms>(0666 & ~mask));
    EXPECT_EQ(listing(folder), std::vector<std::string>{"results.html"});

    // Again through a link, over a file of mode 0640, with another measure and two queries.
    fs::permissions(page, static_cast<fs::perms>(0640));
    // The link's target is the bare file name, which is resolved from the link's own folder.
    // Renaming a finished file onto the link would replace the link itself, so the program has to
    // find the real page first; the checks below look at both.
    fs::create_symlink(page.filename(), folder / "link.html");
    const fs::path queries = freshFolder("page-queries");
    writeFile(queries / "a", bytesOf(c.items[0].second));
    writeFile(queries / "b", bytesOf(c.items[1].second));
    const Outcome local = rank({"--measure", "local", "-n", "3", "--html",
                                (folder / "link.html").string(), "--queries", queries.string(),
                                c.root.string()});
    ASSERT_EQ(local.status, 0) << local.err;
    EXPECT_TRUE(fs::is_symlink(folder / "link.html"));
    EXPECT_EQ(fs::status(page).permissions(), static_cast<fs::perms>(0640));
    EXPECT_EQ(listing(folder), (std::vector<std::string>{"link.html", "results.html"}));
    html = readText(page);
    std::size_t sections = 0, stretches = 0;
    for (std::size_t at = html.find("<section"); at != std::string::npos;
         at = html.find("<section", at + 1))
        ++sections;
    for (std::size_t at = html.find("class=\"stretch\""); at != std::string::npos;
         at = html.find("class=\"stretch\"", at + 1))
        ++stretches;
    EXPECT_EQ(sections, 2u);
    // Two queries with three results each give six drawings, and under the local measure each of
    // them marks its stretch once.
    EXPECT_EQ(stretches, 6u);

    // Into a collection folder under a name that marks no document: its temporary file is no
    // item; once there, the page is one.
    const fs::path inside = queries / "page";
    // The folder holds a and b, so the table has three lines with its header. A temporary file
    // taken for an item would add a row or a warning, and both are ruled out here. The page then
    // stays in the folder, where the next run meets it as an item.
    const Outcome first = rank({"--html", inside.string(), c.query.string(), queries.string()});
    EXPECT_EQ(first.status, 0);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(table(first.out).size(), 3u);
    const Outcome again = rank({"--html", inside.string(), c.query.string(), queries.string()});
    EXPECT_EQ(again.status, 2);
    EXPECT_EQ(again.err, "tindel-rank: will not write the page over the item '" +
                             inside.string() + "'\n");

    // Named .html, the page in the folder is a document, left out of the collection and
    // replaced by the next run.
    fs::remove(inside);
    // The loop runs the same command twice. The first time there is no page yet; the second time
    // it lies in the collection, and the run passes because a .html file is not an item. Standard
    // error is not compared, as the second run may mention the document left out.
    const fs::path document = queries / "page.html";
    for (const char* run : {"first", "again"}) {
        SCOPED_TRACE(run);
        const Outcome outcome =
            rank({"--html", document.string(), c.query.string(), queries.string()});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(table(outcome.out).size(), 3u);  // the header, a and b
    }
}

// A page that cannot be written whole (here past the file size limit) gives one line and status
// 2 after the usual output, and leaves the file it would have replaced as it was, with no
// temporary file beside it.
TEST(TindelRank, AFailedPageLeavesTheOldFile) {
    const Collection& c = sharedCollection();
    const fs::path folder = freshFolder("page-failed");
    const fs::path page = folder / "results.html";
    writeFile(page, "the page of yesterday");
    // The run without a page supplies the table to expect, because the ranking is printed in full
    // even when writing the page fails afterwards.
    const Outcome plain = rank({c.query.string(), c.root.string()});
    const Outcome failed = runArgv(
        TINDEL_RANK_BINARY, {"tindel-rank", "--html", page.string(), c.query.string(),
                             c.root.string()},
        std::nullopt, 0, [] {
            // Room for the table on standard output, not for the page.
            const rlimit limit{16384, 16384};
            // Resource limits and ignored signals are kept across exec, so what is set here holds
            // for tindel-rank itself. By default SIGXFSZ ends a process that writes past the
            // limit. With the signal ignored, the write fails with EFBIG instead, which is the
            // "File too large" expected below.
            setrlimit(RLIMIT_FSIZE, &limit);
            std::signal(SIGXFSZ, SIG_IGN);
        });
    EXPECT_EQ(failed.status, 2);
    EXPECT_EQ(failed.out, plain.out);
    EXPECT_EQ(failed.err, "tindel-rank: cannot write the page '" + page.string() +
                              "': File too large\n");
    EXPECT_EQ(readText(page), "the page of yesterday");
    EXPECT_EQ(listing(folder), std::vector<std::string>{"results.html"});
}

}  // namespace

// --notes in place of QUERY: names and numbers give the melody that a file of those bytes
// gives, the query column shows the text, and a bad token stops the run with one line naming
// it.
TEST(TindelRank, NotesTypedInPlaceOfTheQuery) {
    const fs::path folder = freshFolder("notes");
    // The first item is the query moved up by two semitones, so it must come first at distance 0.
    // The second alternates between two neighbouring notes and serves as an item that fits badly.
    writeFile(folder / "items" / "phrase-up.pitch", bytesOf(Melody{66, 69, 71, 73, 71}));
    writeFile(folder / "items" / "other.pitch", bytesOf(Melody{40, 41, 40, 41, 40, 41}));
    writeFile(folder / "query", bytesOf(Melody{64, 67, 69, 71, 69}));
    const std::string items = (folder / "items").string();
    const Outcome fromFile = rank({(folder / "query").string(), items});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    // Three spellings of 64 67 69 71 69. An octave's C is 12 * (octave + 1), so E4 is 60 + 4 = 64,
    // and Cb5 is 72 - 1 = 71, the same as B4. The last one mixes lower case, numbers, commas,
    // spaces and a tab.
    for (const char* notes : {"E4 G4 A4 B4 A4", "64 67 69 71 69", "e4,G4, 69 Cb5\tA4"}) {
        SCOPED_TRACE(notes);
        const Outcome typed = rank({"--notes", notes, items});
        ASSERT_EQ(typed.status, 0) << typed.err;
        std::vector<std::vector<std::string>> rows = table(typed.out);
        const std::vector<std::vector<std::string>> expected = table(fromFile.out);
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t r = 1; r < rows.size(); ++r) {
            // The column shows the text as it was typed, not the notes it was read as. Just the
            // spelling that starts with a small e contains a tab, which the table has to escape.
            // The cell is then overwritten with the file's path, so that the rest of the row can
            // be compared in one step.
            EXPECT_EQ(rows[r][1], notes[0] == 'e' ? "e4,G4, 69 Cb5\\tA4" : notes);
            rows[r][1] = expected[r][1];
            EXPECT_EQ(rows[r], expected[r]);
        }
        EXPECT_EQ(rows[1][2], items + "/phrase-up.pitch");
    }
    const std::string rule =
        "' is not a note: write a letter A to G, an optional # or b and an octave (C4 = 60), or "
        "a MIDI number 0 to 127 (see tindel-rank --help)\n";
    // The pairs around the ends of the range show where it stops: G9 is 120 + 7 = 127 and
    // accepted, G#9 is refused, and C-1 is 0 with Cb-1 just below it. In each pair the message
    // must name the second token, not the good one before it. Separators alone count as no notes.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"E4 H4 A4", "tindel-rank: --notes: 'H4" + rule},
        {"E4 C#", "tindel-rank: --notes: 'C#" + rule},
        {"128", "tindel-rank: --notes: '128" + rule},
        {"G9 G#9", "tindel-rank: --notes: 'G#9" + rule},  // 128
        {"C-1 Cb-1", "tindel-rank: --notes: 'Cb-1" + rule},  // -1
        {"E4 E\x1b[31m", "tindel-rank: --notes: 'E\\x1b[31m" + rule},
        {" , ", "tindel-rank: --notes: no notes given (see tindel-rank --help)\n"},
    };
    for (const auto& [notes, message] : bad) {
        const Outcome outcome = rank({"--notes", notes, items});
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.err, message);
        EXPECT_EQ(outcome.out, "");
    }
    const Outcome both = rank({"--notes", "C4", "--queries", items, items});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.err, "tindel-rank: --notes and --queries do not go together (see tindel-rank "
                        "--help)\n");
}

// Inside folders, documents are left out with one line counting them; --ext reads only the
// extensions it lists; a file named on the command line is read whatever its name.
TEST(TindelRank, DocumentsAreLeftOutOfFolders) {
    const fs::path folder = freshFolder("documents");
    const fs::path items = folder / "items";
    const std::string tune = bytesOf(Melody{60, 62, 64, 65, 67});
    // These eight files hold the same readable melody, so a document missing from the table was
    // left out for its name and not for its contents. With d.mid there are nine files in the
    // folder, the total behind the counts in the cases below.
    for (const char* name : {"a.pitch", "b", "c.MID.pitch", "README.txt", "notes/about.md",
                             "notes/score.PDF", "page.html", "list.csv"})
        writeFile(items / name, tune);
    writeFile(items / "d.mid", midiOf({60, 62, 64}));
    // Takes the item column, drops the header's cell and keeps the file names without their
    // folders. Sorting them makes the comparison one of sets: these cases are about which files
    // are read, not how they rank.
    const auto itemsOf = [](const Outcome& outcome) {
        std::vector<std::string> names;
        for (const auto& row : table(outcome.out)) names.push_back(row[2]);
        names.erase(names.begin());
        for (std::string& name : names) name = fs::path(name).filename().string();
        std::sort(names.begin(), names.end());
        return names;
    };
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> ranked;
        std::string err;
    };
    // The number left out is nine less the files kept in the folder: 9 - 4 = 5 by default, 9 - 3 =
    // 6 for mid and pitch, 9 - 2 = 7 for the last two. The last extension decides, without regard
    // to case, so c.MID.pitch counts as pitch, and b, having none, is dropped under --ext.
    // README.txt named directly is ranked, yet its copy found in the folder still counts among the
    // seven.
    const std::vector<Case> cases = {
        {{}, {"a.pitch", "b", "c.MID.pitch", "d.mid"},
         "tindel-rank: left out 5 documents (.txt, .md, .pdf, .html, .json, .csv and the like; "
         "--ext LIST reads only the extensions of LIST)\n"},
        {{"--quiet"}, {"a.pitch", "b", "c.MID.pitch", "d.mid"}, ""},
        {{"--ext", "mid,.PITCH"}, {"a.pitch", "c.MID.pitch", "d.mid"},
         "tindel-rank: left out 6 files of extensions that --ext does not list\n"},
        {{"--ext=txt md"}, {"README.txt", "about.md"},
         "tindel-rank: left out 7 files of extensions that --ext does not list\n"},
        {{"--ext", "pitch", (items / "README.txt").string()},
         {"README.txt", "a.pitch", "c.MID.pitch"},
         "tindel-rank: left out 7 files of extensions that --ext does not list\n"},
    };
    for (const Case& each : cases) {
        std::vector<std::string> arguments = {"--all"};
        arguments.insert(arguments.end(), each.options.begin(), each.options.end());
        arguments.insert(arguments.end(), {"--notes", "C4 D4 E4", items.string()});
        const Outcome outcome = rank(arguments);
        SCOPED_TRACE(outcome.err);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_EQ(itemsOf(outcome), each.ranked);
        EXPECT_EQ(outcome.err, each.err);
    }
    // A blank, a comma and a lone dot leave no extension once they are taken apart. That is
    // refused like a bad option, because an empty list would leave out every file of the folder.
    const Outcome none = rank({"--ext", " ,.", "--notes", "C4", items.string()});
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.err, "tindel-rank: --ext needs extensions such as mid,pitch (see tindel-rank "
                        "--help)\n");
}
