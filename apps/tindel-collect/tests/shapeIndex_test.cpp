// The shape postings of the local and occurrences measures never change a ranking: tindel-rank
// over a database with the index gives the bytes of --no-index (every format, --queries too),
// on collections of tunes, their near copies and random walks, for queries of several lengths
// (passages of tunes, transposed and edited, and random walks), several limits and k, after an
// update that leaves postings of changed and removed melodies behind, and on a collection of
// schema version 1 before and after its upgrade; and the index passes over most melodies.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "driver/runTindel.h"
#include "store/dbSource.h"

namespace {

namespace fs = std::filesystem;
using Melody = std::vector<std::uint8_t>;

Outcome run(const char* program, const char* name, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), name);
    return runArgv(program, arguments);
}

Outcome collect(const std::vector<std::string>& arguments) {
    return run(TINDEL_COLLECT_BINARY, "tindel-collect", arguments);
}

Outcome rank(const std::vector<std::string>& arguments) {
    return run(TINDEL_RANK_BINARY, "tindel-rank", arguments);
}

void writeMelody(const fs::path& path, const Melody& melody) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(melody.data()), static_cast<long>(melody.size()));
}

struct Draw {
    std::mt19937 random;
    int operator()(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
};

// Steps as small as a tune's, so that melodies share many shapes by chance.
Melody walk(Draw& draw, std::size_t length) {
    Melody melody(length);
    int pitch = draw(50, 80);
    for (std::uint8_t& note : melody) {
        pitch = std::clamp(pitch + draw(-4, 4), 21, 108);
        note = static_cast<std::uint8_t>(pitch);
    }
    return melody;
}

// Transposed, with edits notes dropped, changed or added.
Melody variant(Draw& draw, Melody melody, int edits) {
    const int shift = draw(-5, 5);
    for (std::uint8_t& note : melody) note = static_cast<std::uint8_t>(note + shift);
    for (int e = 0; e < edits && melody.size() > 1; ++e) {
        const auto at = static_cast<long>(draw(0, static_cast<int>(melody.size()) - 1));
        switch (draw(0, 2)) {
            case 0: melody.erase(melody.begin() + at); break;
            case 1: melody[static_cast<std::size_t>(at)] += static_cast<std::uint8_t>(draw(1, 2)); break;
            default: melody.insert(melody.begin() + at, static_cast<std::uint8_t>(draw(50, 80)));
        }
    }
    return melody;
}

struct Collection {
    fs::path folder;   // the melodies
    fs::path queries;  // the queries, a folder of their own
    std::vector<Melody> tunes;
};

// Tunes, near copies of them (3 to 12 each), random walks, short melodies and an
// empty file; queries: passages of tunes of several lengths, transposed with 0 to 2 edits, a
// random walk, and queries of 3 and 4 notes.
Collection makeCollection(const fs::path& root, unsigned seed) {
    Collection c;
    fs::remove_all(root);
    c.folder = root / "c";
    c.queries = root / "q";
    Draw draw{std::mt19937(seed)};
    int file = 0;
    const auto put = [&](const Melody& melody) {
        const fs::path name = std::to_string(file);
        writeMelody(c.folder / std::to_string(file % 5) / name.string().append(".pitch"), melody);
        ++file;
    };
    for (int t = 0; t < 30; ++t) {
        c.tunes.push_back(walk(draw, static_cast<std::size_t>(draw(30, 150))));
        put(c.tunes.back());
        for (int v = draw(3, 12); v > 0; --v) put(variant(draw, c.tunes.back(), draw(0, 5)));
    }
    for (int w = 0; w < 200; ++w) put(walk(draw, static_cast<std::size_t>(draw(0, 120))));
    writeMelody(c.folder / "empty", {});
    int q = 0;
    for (const std::size_t length : {20, 20, 20, 8, 12, 35}) {
        const Melody& tune = c.tunes[static_cast<std::size_t>(draw(0, 29))];
        const auto start = static_cast<long>(draw(0, static_cast<int>(tune.size() - length)));
        const Melody passage(tune.begin() + start, tune.begin() + start + static_cast<long>(length));
        writeMelody(c.queries / ("passage" + std::to_string(q)), variant(draw, passage, q % 3));
        ++q;
    }
    writeMelody(c.queries / "walk", walk(draw, 20));
    writeMelody(c.queries / "three", walk(draw, 3));
    writeMelody(c.queries / "four", walk(draw, 4));
    return c;
}

std::string build(const Collection& c) {
    const std::string database = (c.folder.parent_path() / "c.db").string();
    const Outcome built = collect({database, c.folder.string()});
    EXPECT_EQ(built.status, 3) << built.err;  // the empty file
    return database;
}

// tindel-rank with options over database, with the index and with --no-index: the same bytes,
// status and warnings.
void expectSame(std::vector<std::string> options, const std::string& database,
                const std::string& what) {
    options.push_back(database);
    std::vector<std::string> unindexed = options;
    unindexed.insert(unindexed.begin(), "--no-index");
    const Outcome full = rank(unindexed), fast = rank(options);
    ASSERT_NE(full.status, 2) << what << full.err;
    EXPECT_EQ(full.out, fast.out) << what;
    EXPECT_EQ(full.status, fast.status) << what;
    EXPECT_EQ(full.err, fast.err) << what;
}

// Every query of the collection, local and occurrences, several limits, k and formats.
void expectSameForEveryQuery(const Collection& c, const std::string& database,
                             const std::string& what) {
    for (const auto& entry : fs::directory_iterator(c.queries)) {
        const std::string query = entry.path().string(), name = what + " " +
                                                                entry.path().filename().string();
        for (const char* limit : {"1", "3", "10"})
            expectSame({"--measure", "local", "-n", limit, query}, database, name + " local " + limit);
        for (const char* k : {"0", "1", "2", "3", "-1"})
            expectSame({"--measure", "occurrences", "-k", k, "-n", "4", query}, database,
                       name + " occurrences -k " + k);
        expectSame({"--measure", "local", "--format", "json", query}, database, name + " json");
        expectSame({"--measure", "occurrences", "-k", "2", "--format", "csv", query}, database,
                   name + " csv");
    }
    expectSame({"--measure", "local", "-n", "5", "--queries", c.queries.string()}, database,
               what + " --queries");
    expectSame({"--measure", "occurrences", "-k", "1", "--queries", c.queries.string()}, database,
               what + " --queries occurrences");
}

void runSql(const std::string& path, const char* sql) {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &database), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(database, sql, nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(database);
    sqlite3_close(database);
}

fs::path scratch(const std::string& name) {
    return fs::path(writeFixture(name + ".marker", "")).parent_path() / name;
}

TEST(ShapeIndex, TheIndexNeverChangesALocalOrOccurrencesRanking) {
    for (unsigned seed = 1; seed <= 3; ++seed) {
        const Collection c = makeCollection(scratch("shapes" + std::to_string(seed)), seed);
        const std::string database = build(c);
        expectSameForEveryQuery(c, database, "seed " + std::to_string(seed));
    }
}

TEST(ShapeIndex, AnUpdateLeavesTheRankingExact) {
    Collection c = makeCollection(scratch("shapesUpdate"), 11);
    const std::string database = build(c);
    // Files changed into near copies of the queries, files removed, files added: the old
    // postings of the changed and the removed stay behind in their blocks.
    Draw draw{std::mt19937(12)};
    std::vector<Melody> queries;
    for (const auto& entry : fs::directory_iterator(c.queries)) {
        std::ifstream in(entry.path(), std::ios::binary);
        queries.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int changed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(c.folder)) {
        if (!entry.is_regular_file() || entry.path().filename() == "empty") continue;
        if (++changed % 9 == 0) {
            Melody near = variant(draw, queries[static_cast<std::size_t>(changed) % queries.size()],
                                  draw(0, 3));
            near.insert(near.begin(), 60);
            writeMelody(entry.path(), near);
        } else if (changed % 13 == 0) {
            fs::remove(entry.path());
        }
    }
    for (int i = 0; i < 20; ++i)
        writeMelody(c.folder / "new" / (std::to_string(i) + ".pitch"),
                    variant(draw, queries[static_cast<std::size_t>(i) % queries.size()], i % 4));
    const Outcome updated = collect({database});
    ASSERT_EQ(updated.status, 3) << updated.err;
    expectSameForEveryQuery(c, database, "updated");
}

// The layout of version 2, made from a collection of version 3: the notes in a table of their
// own, the paths unique; version 1 had no shape postings either.
constexpr const char* versionTwoSql = R"sql(
CREATE TABLE notes (id INTEGER PRIMARY KEY, notes BLOB NOT NULL);
INSERT INTO notes SELECT id, notes FROM melodies WHERE notes IS NOT NULL;
CREATE TABLE old (id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, size INTEGER NOT NULL,
                  mtime INTEGER NOT NULL, choice TEXT NOT NULL, length INTEGER NOT NULL,
                  reason TEXT);
INSERT INTO old SELECT id, path, size, mtime, choice, length, reason FROM melodies;
DROP TABLE melodies;
ALTER TABLE old RENAME TO melodies;
PRAGMA user_version = 2;
)sql";

// A collection of version 1 or 2 is ranked as it is (version 1 without the shape postings),
// then upgraded by the next update in one step: every row kept under its id, nothing read again,
// and every ranking the same.
TEST(ShapeIndex, ACollectionOfAnOlderVersionIsRankedAsItIsThenUpgraded) {
    for (const int version : {1, 2}) {
        const std::string name = "version " + std::to_string(version);
        const Collection c = makeCollection(scratch("shapesOld" + std::to_string(version)), 21);
        const std::string database = build(c);
        const Outcome before = collect({"--info", database});
        runSql(database, versionTwoSql);
        if (version == 1) runSql(database, "DROP TABLE shapes; PRAGMA user_version = 1");
        const std::string query = (c.queries / "passage0").string();
        expectSame({"--measure", "local", "-n", "3", query}, database, name);
        expectSame({"-n", "3", query}, database, name + " global");
        const Outcome old = collect({"--info", database});
        EXPECT_NE(old.out.find("schema version: " + std::to_string(version) + "\n"),
                  std::string::npos) << old.out;
        // The next update writes the rows anew, the postings of every melody stored (from
        // version 1), and the version.
        const Outcome updated = collect({database});
        EXPECT_EQ(updated.status, 3) << updated.err;
        EXPECT_EQ(updated.out.rfind("0 added, 0 updated, 0 removed, ", 0), 0u) << updated.out;
        const Outcome after = collect({"--info", database});
        EXPECT_EQ(after.out, before.out) << name;
        EXPECT_NE(after.out.find("schema version: 3\n"), std::string::npos) << after.out;
        expectSameForEveryQuery(c, database, name + " upgraded");
    }
}

// The items that the source hands out for one query: the index passes over most melodies of
// a collection whose queries have near copies, and the ranking is the one of the full scan,
// with a cutoff too.
TEST(ShapeIndex, TheIndexPassesOverMostMelodies) {
    using namespace tindel::detail;
    const Collection c = makeCollection(scratch("shapesPassed"), 31);
    const std::string database = build(c);
    std::ifstream in(c.queries / "passage0", std::ios::binary);
    const Melody query{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::size_t melodies = 0;
    const auto ranked = [&](const tindel::RankOptions& options, bool useIndex,
                            std::size_t* fetched) {
        std::atomic<std::size_t> indices{0};
        std::vector<tindel::Sequence> one{query};
        CollectionSource source(database, one, options, useIndex, indices, {}, {});
        melodies = source.counts().melodies;
        std::atomic<std::size_t> count{0};
        ItemSource items;
        items.fetch = [&](unsigned worker, const CurrentBar& bar, SourceItem& item) {
            const bool more = source.fetch(worker, bar, item);
            count += more;
            return more;
        };
        std::vector<tindel::Ranked> best = rankSource(one, items, options).front();
        if (fetched != nullptr) *fetched = count;
        return best;
    };
    for (const tindel::Measure measure : {tindel::Measure::local, tindel::Measure::occurrences})
        for (const std::optional<double> cutoff : {std::optional<double>(), std::optional<double>(2),
                                                   std::optional<double>(-1)}) {
            tindel::RankOptions options;
            options.measure = measure;
            options.k = 2;
            options.limit = 2;
            options.workers = 3;
            options.cutoff = cutoff;
            std::size_t fetched = 0;
            const std::vector<tindel::Ranked> fast = ranked(options, true, &fetched);
            const std::vector<tindel::Ranked> full = ranked(options, false, nullptr);
            ASSERT_EQ(fast.size(), full.size());
            for (std::size_t i = 0; i < fast.size(); ++i) {
                EXPECT_EQ(fast[i].name, full[i].name);
                EXPECT_EQ(fast[i].score.distance, full[i].score.distance);
                EXPECT_EQ(fast[i].score.occurrences, full[i].score.occurrences);
                EXPECT_EQ(fast[i].score.start, full[i].score.start);
                EXPECT_EQ(fast[i].score.end, full[i].score.end);
            }
            EXPECT_LT(fetched * 4, melodies) << static_cast<int>(measure) << " " << cutoff.value_or(99);
        }
}

}  // namespace
