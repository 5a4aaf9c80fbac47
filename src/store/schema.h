// The database file of a collection: how it is recognised, created and opened, and its
// settings. The tables are described in docs/collection-schema.md.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "midi/midiMelody.h"
#include "sqlite/database.h"

namespace tindel::detail {

// The header's application id ("TNDL") and the schema version this code reads and writes.
inline constexpr std::int32_t collectionApplicationId = 0x544E444C;
// Version 2 added the shape postings (table shapes); version 3 moved the notes into the rows
// of melodies and indexes the paths by their hashes. A collection of an older version is read
// as it is and gains both on its next update.
inline constexpr int collectionSchemaVersion = 3;

// A database that cannot be opened as a collection; what() is one line naming the path.
struct CollectionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the file at path is, from its first 100 bytes (the SQLite header) alone.
enum class FileKind { missing, collection, other };
struct FileProbe {
    FileKind kind = FileKind::missing;
    int version = 0;  // the schema version of a collection
};
FileProbe probeFile(const std::string& path);

// Opens the collection at path to read it. Throws CollectionError when it is not a tindel
// database, has a newer schema, or cannot be opened.
Database openForReading(const std::string& path);

// Opens the collection at path to add to it (WAL, so that readers go on while it is written),
// creating it with the schema when the file does not exist. Throws CollectionError, with the
// file untouched, when path cannot be written or holds something other than a tindel
// database of this schema version or an older one.
Database openForWriting(const std::string& path);

// The hash of a path that the index of the paths keeps (version 3): a melody's row is found
// by its hash, then its path.
std::int64_t pathHash(std::string_view path);

// The schema version of the collection open in database.
int schemaVersion(Database& database);

// The settings of a collection, kept in its settings table: the MIDI choice and the roots
// (the PATH operands it was built from, in order).
struct CollectionSettings {
    MidiChoice midi;
    std::vector<std::string> roots;
};
CollectionSettings readSettings(Database& database);
void writeSettings(Database& database, const CollectionSettings& settings);

// The settings that count the melodies and the skipped items, kept by every write.
inline constexpr const char* melodiesSetting = "melodies";
inline constexpr const char* skippedSetting = "skipped";

// The MIDI choice as its options read ("" for none, "--track 2 --highest"), and back;
// parseMidiOptions throws CollectionError for a text that is not such a list.
std::string midiOptionsText(const MidiChoice& choice);
MidiChoice parseMidiOptions(const std::string& text);

// The choice column of a melody read from a MIDI file under choice ("midi", "midi --track 2"),
// and of one read as raw pitch bytes.
std::string midiChoiceColumn(const MidiChoice& choice);
inline constexpr const char* rawChoiceColumn = "pitch";

}  // namespace tindel::detail
