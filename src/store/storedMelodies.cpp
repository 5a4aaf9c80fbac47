/*
 * Turns rows of the melodies table into counts, ids and structs, by SQL run on the caller's
 * connection. A row whose reason is NULL is a melody and any other row is a skipped item, so the
 * lookups filter on that column. Two layouts are served, told apart by the schema version, which
 * is read again at each call that needs it: notesSql supplies the table and column for the two
 * readers of notes, while melodyIdByPath picks its own query text.
 */
#include "store/storedMelodies.h"

#include "store/schema.h"

namespace tindel::detail {

StoredCounts countStored(Database& database) {
    // Kept in the settings by every write, which spares a scan of every row.
    Statement kept(database,
                   "SELECT (SELECT value FROM settings WHERE name = 'melodies'), "
                   "(SELECT value FROM settings WHERE name = 'skipped')");
    // The outer SELECT yields a row even when a setting is absent, which then reads as NULL;
    // unless both are there, the rows are counted instead.
    if (kept.step() && !kept.isNull(0) && !kept.isNull(1))
        return {static_cast<std::size_t>(kept.integer(0)), static_cast<std::size_t>(kept.integer(1))};
    // count(reason) passes over NULLs, so 10 rows of which 3 have a reason give 7 melodies and 3
    // skipped.
    Statement count(database,
                    "SELECT count(*) - count(reason), count(reason) FROM melodies");
    StoredCounts counts;
    if (count.step()) {
        counts.melodies = static_cast<std::size_t>(count.integer(0));
        counts.skipped = static_cast<std::size_t>(count.integer(1));
    }
    return counts;
}

std::vector<std::int64_t> melodyIds(Database& database) {
    Statement ids(database, "SELECT id FROM melodies WHERE reason IS NULL ORDER BY id");
    std::vector<std::int64_t> all;
    while (ids.step()) all.push_back(ids.integer(0));
    return all;
}

NotesSql notesSql(Database& database) {
    if (schemaVersion(database) >= 3) return {"melodies m", "m.notes"};
    return {"melodies m JOIN notes n ON n.id = m.id", "n.notes"};
}

std::optional<StoredMelody> melodyById(Database& database, std::int64_t id) {
    const NotesSql sql = notesSql(database);
    Statement row(database, ("SELECT m.path, " + sql.notes + " FROM " + sql.from +
                             " WHERE m.id = ? AND m.reason IS NULL")
                                .c_str());
    row.bind(1, id);
    if (!row.step()) return std::nullopt;
    const auto notes = row.blob(1);
    return StoredMelody{id, std::string(row.text(0)), {notes.begin(), notes.end()}};
}

std::optional<std::int64_t> melodyIdByPath(Database& database, const std::string& path) {
    const bool hashed = schemaVersion(database) >= 3;
    // Paths with equal hashes are still told apart by the path comparison; the extra hash
    // parameter moves path from position 1 to 2.
    Statement row(database, hashed ? "SELECT id FROM melodies WHERE hash = ? AND path = ? AND "
                                     "reason IS NULL"
                                   : "SELECT id FROM melodies WHERE path = ? AND reason IS NULL");
    if (hashed) row.bind(1, pathHash(path));
    row.bind(hashed ? 2 : 1, path);
    if (!row.step()) return std::nullopt;
    return row.integer(0);
}

std::vector<StoredMelody> melodiesAfter(Database& database, std::int64_t afterId,
                                        std::size_t count) {
    const NotesSql sql = notesSql(database);
    Statement rows(database, ("SELECT m.id, m.path, " + sql.notes + " FROM " + sql.from +
                              " WHERE m.id > ? AND m.reason IS NULL ORDER BY m.id LIMIT ?")
                                 .c_str());
    // Passing the last id received as the next afterId walks the collection in pieces: with ids 1,
    // 2 and 5, afterId 2 and count 1 give 5, despite the gap.
    rows.bind(1, afterId).bind(2, static_cast<std::int64_t>(count));
    std::vector<StoredMelody> melodies;
    while (rows.step()) {
        const auto notes = rows.blob(2);
        melodies.push_back({rows.integer(0), std::string(rows.text(1)), {notes.begin(), notes.end()}});
    }
    return melodies;
}

std::vector<SkippedEntry> skippedEntries(Database& database) {
    Statement rows(database,
                   "SELECT path, reason FROM melodies WHERE reason IS NOT NULL ORDER BY id");
    std::vector<SkippedEntry> entries;
    while (rows.step()) entries.push_back({std::string(rows.text(0)), std::string(rows.text(1))});
    return entries;
}

}  // namespace tindel::detail
