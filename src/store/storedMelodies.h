// Reading the melodies of a collection: their counts, ids, paths and notes. Every function
// reads through the connection given and changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sqlite/database.h"

namespace tindel::detail {

// The melodies of a collection and the items it passed over (with their reasons).
struct StoredCounts {
    std::size_t melodies = 0;
    std::size_t skipped = 0;
};
StoredCounts countStored(Database& database);

// The ids of the melodies (skipped items left out), in increasing order.
std::vector<std::int64_t> melodyIds(Database& database);

// A melody as stored: its path (its name in rankings) and its notes.
struct StoredMelody {
    std::int64_t id = 0;
    std::string path;
    std::vector<std::uint8_t> notes;
};

// The melodies with their notes, for a query of the collection open in database: its FROM
// clause (the row named m) and the column of the notes. From version 3 on the notes are in
// the row; before, in a table of their own.
struct NotesSql {
    std::string from;
    std::string notes;
};
NotesSql notesSql(Database& database);

// The melody of the given id, or nothing when there is none (or it is a skipped item).
std::optional<StoredMelody> melodyById(Database& database, std::int64_t id);
// The id of the melody stored under path, or nothing.
std::optional<std::int64_t> melodyIdByPath(Database& database, const std::string& path);
// Up to count melodies with ids above afterId, in increasing order of id.
std::vector<StoredMelody> melodiesAfter(Database& database, std::int64_t afterId,
                                        std::size_t count);

// An item the collection passed over: its path and why.
struct SkippedEntry {
    std::string path;
    std::string reason;
};
std::vector<SkippedEntry> skippedEntries(Database& database);

}  // namespace tindel::detail
