#include "store/schema.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "store/shapeIndex.h"
#include "text/printablePath.h"

namespace tindel::detail {

namespace {

constexpr const char* schemaSql = R"sql(
CREATE TABLE settings (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE roots (position INTEGER PRIMARY KEY, path TEXT NOT NULL);
CREATE TABLE summaries (
    length INTEGER NOT NULL,
    id INTEGER NOT NULL,
    histogram BLOB NOT NULL,
    PRIMARY KEY (length, id)
) WITHOUT ROWID;
)sql";

// The melodies of version 3: the notes in the row, and the paths found through an index of
// their hashes, whose small integer keys a batch of paths in the walk's order rewrites far less
// of than an index of the paths themselves (a quarter of a build's log was that index's pages).
constexpr const char* melodiesSql = R"sql(
CREATE TABLE melodies (
    id INTEGER PRIMARY KEY,
    path TEXT NOT NULL,
    hash INTEGER NOT NULL,
    size INTEGER NOT NULL,
    mtime INTEGER NOT NULL,
    choice TEXT NOT NULL,
    length INTEGER NOT NULL,
    reason TEXT,
    notes BLOB
);
CREATE INDEX melodies_hash ON melodies (hash);
)sql";

std::string quoted(const std::string& path) {
    return "'" + printablePath(path.c_str()) + "'";
}

std::uint32_t bigEndian(const unsigned char* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

// The page cache of each connection, capped (negative: in KiB), so that memory stays bounded
// however large the collection.
void capCache(Database& database) {
    database.exec("PRAGMA cache_size = -8192");
}

void refuseNewer(const std::string& path, int version) {
    if (version > collectionSchemaVersion)
        throw CollectionError(quoted(path) + " holds a collection of schema version " +
                              std::to_string(version) + ", newer than the " +
                              std::to_string(collectionSchemaVersion) + " this tindel reads");
}

void refuseOther(const std::string& path, const FileProbe& probe) {
    if (probe.kind != FileKind::collection)
        throw CollectionError(quoted(path) + " is not a tindel database");
    refuseNewer(path, probe.version);
}

// Whether this process may write the file at path and create its journal beside it.
int writeAccess(const std::string& path) {
    if (access(path.c_str(), W_OK) != 0) return errno;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) return errno;
    return 0;
}

Database create(const std::string& path) {
    // O_EXCL: a file that appears meanwhile is someone else's, never overwritten.
    const int made = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (made < 0)
        throw CollectionError("cannot write the database " + quoted(path) + ": " +
                              std::strerror(errno));
    close(made);
    try {
        Database database(path, OpenMode::readWrite);
        // The header is written in rollback mode, so that the id and the version are in the
        // file itself from the first commit on; then WAL.
        Transaction transaction(database);
        database.exec(schemaSql);
        database.exec(melodiesSql);
        createShapeTable(database);
        database.exec("INSERT INTO settings (name, value) VALUES ('melodies', 0), ('skipped', 0)");
        database.exec(("PRAGMA application_id = " + std::to_string(collectionApplicationId) +
                       "; PRAGMA user_version = " + std::to_string(collectionSchemaVersion))
                          .c_str());
        transaction.commit();
        database.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
        database.exec("PRAGMA wal_autocheckpoint = 4096");
        return database;
    } catch (const DatabaseError& error) {
        std::filesystem::remove(path);
        throw CollectionError("cannot write the database " + quoted(path) + ": " + error.what());
    }
}

// The rows of versions 1 and 2 (notes in a table of their own, the paths' index unique) in
// the table of version 3, each under its id (the postings name them), in the caller's
// transaction.
void moveNotesIntoRows(Database& database) {
    database.exec("ALTER TABLE melodies RENAME TO melodies_2");
    database.exec(melodiesSql);
    Statement rows(database,
                   "SELECT m.id, m.path, m.size, m.mtime, m.choice, m.length, m.reason, n.notes "
                   "FROM melodies_2 m LEFT JOIN notes n ON n.id = m.id ORDER BY m.id");
    Statement insert(database,
                     "INSERT INTO melodies (id, path, hash, size, mtime, choice, length, reason, "
                     "notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    while (rows.step()) {
        const std::string_view path = rows.text(1);
        insert.bind(1, rows.integer(0)).bind(2, path).bind(3, pathHash(path));
        insert.bind(4, rows.integer(2)).bind(5, rows.integer(3)).bind(6, rows.text(4));
        insert.bind(7, rows.integer(5));
        if (rows.isNull(6))
            insert.bindNull(8);
        else
            insert.bind(8, rows.text(6));
        if (rows.isNull(7))
            insert.bindNull(9);
        else
            insert.bindBlob(9, rows.blob(7));
        insert.run();
    }
    rows.reset();
    database.exec("DROP TABLE melodies_2; DROP TABLE notes");
}

}  // namespace

namespace {

// FNV-1a, 64 bits: the same on every machine, as the files it is stored in.
std::uint64_t fnv1a(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3;
    }
    return hash;
}

}  // namespace

std::int64_t pathHash(std::string_view path) {
    // The folder's hash above the name's, so that the files of a folder, which the walk meets
    // together, are neighbours in the index: a batch writes a few of its pages, and the lookups
    // of a reader's take of paths read a few.
    constexpr std::uint64_t nameBits = (std::uint64_t{1} << 24) - 1;
    const std::size_t slash = path.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? "" : path.substr(0, slash);
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    return static_cast<std::int64_t>((fnv1a(folder) & ~nameBits) | (fnv1a(name) & nameBits));
}

int schemaVersion(Database& database) {
    return static_cast<int>(database.integer("PRAGMA user_version"));
}

FileProbe probeFile(const std::string& path) {
    FileProbe probe;
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        if (errno != ENOENT) probe.kind = FileKind::other;
        return probe;
    }
    probe.kind = FileKind::other;
    struct stat status;
    unsigned char header[100];
    if (fstat(file, &status) == 0 && S_ISREG(status.st_mode) &&
        pread(file, header, sizeof header, 0) == static_cast<ssize_t>(sizeof header) &&
        std::memcmp(header, "SQLite format 3", 16) == 0 &&
        bigEndian(header + 68) == static_cast<std::uint32_t>(collectionApplicationId)) {
        probe.kind = FileKind::collection;
        probe.version = static_cast<int>(bigEndian(header + 60));
    }
    close(file);
    return probe;
}

Database openForReading(const std::string& path) {
    refuseOther(path, probeFile(path));
    try {
        Database database(path, OpenMode::readOnly);
        capCache(database);
        refuseNewer(path, static_cast<int>(database.integer("PRAGMA user_version")));
        return database;
    } catch (const DatabaseError& error) {
        throw CollectionError("cannot read the database " + quoted(path) + ": " + error.what());
    }
}

Database openForWriting(const std::string& path) {
    const FileProbe probe = probeFile(path);
    if (probe.kind == FileKind::missing) {
        Database database = create(path);
        capCache(database);
        return database;
    }
    refuseOther(path, probe);
    if (const int error = writeAccess(path))
        throw CollectionError("cannot write the database " + quoted(path) + ": " +
                              std::strerror(error));
    try {
        Database database(path, OpenMode::readWrite);
        capCache(database);
        const int version = static_cast<int>(database.integer("PRAGMA user_version"));
        refuseNewer(path, version);
        database.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
        // Checkpoints (each one an fsync) every 16 MiB of log rather than every 4 MiB.
        database.exec("PRAGMA wal_autocheckpoint = 4096");
        if (version < collectionSchemaVersion) {
            // The rows in the layout of version 3 and, from version 1, the shape postings of
            // the melodies stored so far, with the version that says so, in one transaction.
            Transaction upgrade(database);
            moveNotesIntoRows(database);
            if (version < 2) indexStoredShapes(database);
            database.exec(("PRAGMA user_version = " + std::to_string(collectionSchemaVersion)).c_str());
            upgrade.commit();
        }
        return database;
    } catch (const DatabaseError& error) {
        throw CollectionError("cannot write the database " + quoted(path) + ": " + error.what());
    }
}

std::string midiOptionsText(const MidiChoice& choice) {
    std::string text;
    if (choice.track) text += " --track " + std::to_string(*choice.track);
    if (choice.channel) text += " --channel " + std::to_string(*choice.channel);
    if (choice.highest) text += " --highest";
    return text.empty() ? text : text.substr(1);
}

MidiChoice parseMidiOptions(const std::string& text) {
    MidiChoice choice;
    std::istringstream words(text);
    for (std::string word; words >> word;) {
        int value = 0;
        if (word == "--highest") {
            choice.highest = true;
        } else if ((word == "--track" || word == "--channel") && (words >> value)) {
            (word == "--track" ? choice.track : choice.channel) = value;
        } else {
            throw CollectionError("the collection's MIDI settings '" + text + "' are damaged");
        }
    }
    return choice;
}

std::string midiChoiceColumn(const MidiChoice& choice) {
    const std::string options = midiOptionsText(choice);
    return options.empty() ? "midi" : "midi " + options;
}

CollectionSettings readSettings(Database& database) {
    CollectionSettings settings;
    Statement midi(database, "SELECT value FROM settings WHERE name = 'midi'");
    if (midi.step()) settings.midi = parseMidiOptions(std::string(midi.text(0)));
    Statement roots(database, "SELECT path FROM roots ORDER BY position");
    while (roots.step()) settings.roots.emplace_back(roots.text(0));
    return settings;
}

void writeSettings(Database& database, const CollectionSettings& settings) {
    Statement midi(database, "INSERT OR REPLACE INTO settings (name, value) VALUES ('midi', ?)");
    midi.bind(1, midiOptionsText(settings.midi)).run();
    database.exec("DELETE FROM roots");
    Statement root(database, "INSERT INTO roots (position, path) VALUES (?, ?)");
    for (std::size_t i = 0; i < settings.roots.size(); ++i)
        root.bind(1, static_cast<std::int64_t>(i)).bind(2, settings.roots[i]).run();
}

}  // namespace tindel::detail
