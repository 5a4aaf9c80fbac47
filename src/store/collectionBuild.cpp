#include "store/collectionBuild.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "files/collection.h"
#include "files/melodyFile.h"
#include "ranking/ranking.h"
#include "store/schema.h"
#include "store/shapeIndex.h"
#include "store/storedMelodies.h"
#include "store/summary.h"
#include "text/printablePath.h"

namespace tindel::detail {

namespace {

// Writes per transaction, and the longest a transaction stays open: a killed run loses at most
// one batch.
constexpr std::size_t writesPerBatch = 2000;
constexpr std::chrono::milliseconds batchTime(1000);
// Chunks of results waiting for the writer (readers wait beyond it, which bounds memory), and
// the paths a reader takes from the walk at a time: few hand-offs between the threads.
constexpr std::size_t queueLimit = 256;
constexpr std::size_t pathsPerTake = 32;
constexpr std::size_t maxStoredNotes = 1000000000;

// A row of the database as the build found it.
struct Known {
    std::int64_t id = 0;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    std::int64_t length = 0;
    std::string choice;
    bool bad = false;
    bool seen = false;
};

// What a reader found for one path.
struct Result {
    enum Kind { unchanged, melody, bad, own } kind = melody;  // own: the database's own files
    std::string path;
    std::int64_t size = -1;
    std::int64_t mtime = 0;
    std::string choice;
    std::vector<std::uint8_t> notes;
    std::vector<std::uint8_t> histogram;  // the index's summary, made by the reader
    std::string reason;
};

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The statements of the writer.
struct Writer {
    Database& database;
    Statement insertMelody{database,
                           "INSERT INTO melodies (path, size, mtime, choice, length, reason) "
                           "VALUES (?, ?, ?, ?, ?, ?)"};
    Statement updateMelody{database,
                           "UPDATE melodies SET size = ?, mtime = ?, choice = ?, length = ?, "
                           "reason = ? WHERE id = ?"};
    Statement deleteMelody{database, "DELETE FROM melodies WHERE id = ?"};
    Statement putNotes{database, "INSERT OR REPLACE INTO notes (id, notes) VALUES (?, ?)"};
    Statement deleteNotes{database, "DELETE FROM notes WHERE id = ?"};
    Statement putSummary{database,
                         "INSERT OR REPLACE INTO summaries (length, id, histogram) "
                         "VALUES (?, ?, ?)"};
    Statement deleteSummary{database, "DELETE FROM summaries WHERE length = ? AND id = ?"};

    Statement addCount{database,
                       "INSERT INTO settings (name, value) VALUES (?, ?) "
                       "ON CONFLICT (name) DO UPDATE SET value = value + excluded.value"};
    // The changes to the counts of melodies and skipped items since the last flush.
    long long melodies = 0, skipped = 0;
    // The shape postings of the melodies written since the last flush: one block.
    ShapeBlock shapes;

    explicit Writer(Database& database) : database(database) {}

    // Writes the changes to the counts, in the transaction about to be committed, so that the
    // counts always agree with the rows; and the block of shape postings of its melodies.
    void flushCounts() {
        addCount.bind(1, std::string_view(melodiesSetting)).bind(2, melodies).run();
        addCount.bind(1, std::string_view(skippedSetting)).bind(2, skipped).run();
        melodies = skipped = 0;
        shapes.write(database);
    }

    // Drops what the index and the notes held for a known row.
    void forget(const Known& known) {
        --(known.bad ? skipped : melodies);
        if (known.bad) return;
        deleteNotes.bind(1, known.id).run();
        deleteSummary.bind(1, known.length).bind(2, known.id).run();
    }

    // Writes result over the known row (or as a new one when known is null).
    void write(const Result& result, const Known* known) {
        const bool good = result.kind == Result::melody;
        const auto length = static_cast<std::int64_t>(result.notes.size());
        std::int64_t id;
        Statement& row = known != nullptr ? updateMelody : insertMelody;
        int at = 1;
        if (known == nullptr) row.bind(at++, result.path);
        row.bind(at++, result.size);
        row.bind(at++, result.mtime);
        row.bind(at++, result.choice);
        row.bind(at++, length);
        if (good)
            row.bindNull(at++);
        else
            row.bind(at++, result.reason);
        if (known != nullptr) {
            forget(*known);
            row.bind(at, known->id);
            id = known->id;
        }
        row.run();
        if (known == nullptr) id = database.lastInsertId();
        ++(good ? melodies : skipped);
        if (!good) return;
        putNotes.bind(1, id).bindBlob(2, result.notes).run();
        putSummary.bind(1, length).bind(2, id).bindBlob(3, result.histogram).run();
        shapes.add(id, result.notes);
    }

    void remove(const Known& known) {
        forget(known);
        deleteMelody.bind(1, known.id).run();
    }
};

// The results of the readers, in chunks in the order they come, bounded by queueLimit.
struct ResultQueue {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::vector<Result>> results;
    unsigned readers = 0;  // still running
    bool failed = false;   // the writer stopped: readers stop too
    std::exception_ptr readerFailure;  // a reader that stopped on an exception (memory)

    void push(std::vector<Result>&& chunk) {
        if (chunk.empty()) return;
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return results.size() < queueLimit || failed; });
        if (failed) return;
        results.push_back(std::move(chunk));
        changed.notify_all();
    }
};

}  // namespace

BuildCounts buildCollection(const BuildRequest& request, const BuildCallbacks& callbacks) {
    const auto noRoots = [] {
        return CollectionError("no PATH given, and the database holds none to update from");
    };
    if (request.roots.empty() && probeFile(request.database).kind == FileKind::missing)
        throw noRoots();
    Database database = openForWriting(request.database);
    const CollectionSettings stored = readSettings(database);
    CollectionSettings settings;
    settings.midi = request.midi.value_or(stored.midi);
    settings.roots = request.roots.empty() ? stored.roots : request.roots;
    if (settings.roots.empty()) throw noRoots();
    {
        Transaction transaction(database);
        writeSettings(database, settings);
        transaction.commit();
    }
    const std::string midiColumn = midiChoiceColumn(settings.midi);
    const unsigned threads = workerCount(request.workers);
    // Files are read as tindel-rank reads its items: none larger than its default limit.
    MelodyLimits limits;
    limits.maxNotes = defaultMaxNotes(threads, machineMemory());
    // The database and its journal files, which a walk of the folder that holds them meets:
    // never items.
    std::vector<std::pair<dev_t, ino_t>> own;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat status;
        if (stat((request.database + suffix).c_str(), &status) == 0)
            own.emplace_back(status.st_dev, status.st_ino);
    }
    const auto isOwn = [&](const struct stat& status) {
        for (const auto& [device, inode] : own)
            if (status.st_dev == device && status.st_ino == inode) return true;
        return false;
    };

    std::vector<Known> known;
    std::unordered_map<std::string, std::size_t> byPath;
    {
        Statement rows(database,
                       "SELECT id, path, size, mtime, length, choice, reason IS NOT NULL "
                       "FROM melodies");
        while (rows.step()) {
            byPath.emplace(std::string(rows.text(1)), known.size());
            known.push_back({rows.integer(0), rows.integer(2), rows.integer(3), rows.integer(4),
                             std::string(rows.text(5)), rows.integer(6) != 0, false});
        }
    }

    // The readers: paths from the walk under walkLock, files read outside it.
    CollectionWalk walk;
    walk.roots = settings.roots;
    std::mutex walkLock;
    ResultQueue queue;
    const auto warn = [&](const std::string& path, const std::string& reason) {
        if (callbacks.warn) callbacks.warn(path, reason);
    };
    const SkipEntry skipEntry = [&](const std::string& path, const std::string& reason) {
        warn(path, reason);
        Result result;
        result.kind = Result::bad;
        result.path = path;
        result.reason = reason;
        std::vector<Result> chunk;
        chunk.push_back(std::move(result));
        queue.push(std::move(chunk));
    };
    const auto read = [&](const std::string& path) {
        Result result;
        result.path = path;
        struct stat status;
        if (stat(path.c_str(), &status) == 0) {
            if (isOwn(status)) {
                result.kind = Result::own;
                return result;
            }
            result.size = status.st_size;
            result.mtime = nanoseconds(status.st_mtim);
        }
        const auto found = byPath.find(path);
        if (found != byPath.end()) {
            const Known& row = known[found->second];
            if (!row.bad && row.size == result.size && row.mtime == result.mtime &&
                (row.choice == rawChoiceColumn || row.choice == midiColumn)) {
                result.kind = Result::unchanged;
                return result;
            }
        }
        try {
            MelodyFile file = readMelodyFile(path, settings.midi, limits);
            result.choice = file.midi ? midiColumn : rawChoiceColumn;
            result.notes = std::move(file.melody);
            result.kind = Result::melody;
            if (!file.warning.empty() && callbacks.notice) callbacks.notice(path, file.warning);
            // SQLite's largest blob.
            if (result.notes.size() > maxStoredNotes) {
                result.kind = Result::bad;
                result.reason = "longer than the 1000000000 notes a database holds";
            }
        } catch (const MelodyError& error) {
            result.kind = Result::bad;
            result.reason = error.what();
        } catch (const std::bad_alloc&) {
            // One file too large for what is left; the others may still fit.
            result.kind = Result::bad;
            result.reason = "out of memory";
        }
        if (result.kind == Result::bad) {
            result.notes.clear();
            warn(path, result.reason);
        } else {
            result.histogram = encodeHistogram(result.notes);
        }
        return result;
    };
    const auto reader = [&] {
        try {
            std::vector<std::string> paths;
            for (bool more = true; more;) {
                paths.clear();
                {
                    const std::lock_guard<std::mutex> hold(walkLock);
                    if (queue.failed) break;
                    while (paths.size() < pathsPerTake) {
                        std::optional<std::string> path = nextFile(walk, skipEntry);
                        if (!path) {
                            more = false;
                            break;
                        }
                        paths.push_back(std::move(*path));
                    }
                }
                std::vector<Result> chunk;
                for (const std::string& path : paths) chunk.push_back(read(path));
                queue.push(std::move(chunk));
            }
        } catch (...) {
            // The walk is cut short: nothing may be removed; the writer rethrows it.
            const std::lock_guard<std::mutex> hold(queue.lock);
            if (!queue.readerFailure) queue.readerFailure = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(queue.lock);
        --queue.readers;
        queue.changed.notify_all();
    };

    std::vector<std::thread> readers;
    queue.readers = threads;
    for (unsigned i = 0; i < threads; ++i) readers.emplace_back(reader);
    const auto stopReaders = [&] {
        {
            const std::lock_guard<std::mutex> hold(queue.lock);
            queue.failed = true;
        }
        queue.changed.notify_all();
        for (std::thread& thread : readers) thread.join();
    };

    BuildCounts counts;
    std::unordered_set<std::string> added;
    try {
        Writer writer(database);
        std::optional<Transaction> transaction;
        std::size_t writes = 0;
        auto opened = std::chrono::steady_clock::now();
        for (;;) {
            std::vector<Result> chunk;
            {
                std::unique_lock<std::mutex> hold(queue.lock);
                const bool waited = queue.changed.wait_for(hold, batchTime, [&] {
                    return !queue.results.empty() || queue.readers == 0;
                });
                if (waited && !queue.results.empty()) {
                    chunk = std::move(queue.results.front());
                    queue.results.pop_front();
                    queue.changed.notify_all();
                } else if (waited) {
                    break;
                }
            }
            for (const Result& result : chunk) {
                if (result.kind == Result::own) continue;
                const auto found = byPath.find(result.path);
                Known* row = found != byPath.end() ? &known[found->second] : nullptr;
                // A path met twice in one walk counts once.
                const bool repeated = row != nullptr ? row->seen : !added.insert(result.path).second;
                if (!repeated) {
                    if (row != nullptr) row->seen = true;
                    if (result.kind == Result::bad) ++counts.skipped;
                    else if (result.kind == Result::unchanged) ++counts.unchanged;
                    else if (row != nullptr) ++counts.updated;
                    else ++counts.added;
                    if (result.kind != Result::unchanged) {
                        if (!transaction) {
                            transaction.emplace(database);
                            opened = std::chrono::steady_clock::now();
                        }
                        writer.write(result, row);
                        ++writes;
                    }
                }
                if (callbacks.done) callbacks.done();
            }
            if (transaction && (writes >= writesPerBatch ||
                                std::chrono::steady_clock::now() - opened >= batchTime)) {
                writer.flushCounts();
                transaction->commit();
                transaction.reset();
                writes = 0;
            }
        }
        if (transaction) {
            writer.flushCounts();
            transaction->commit();
        }
        transaction.reset();
        for (std::thread& thread : readers) thread.join();
        readers.clear();
        if (queue.readerFailure) std::rethrow_exception(queue.readerFailure);

        // The files gone, once the whole walk is written.
        for (std::size_t first = 0; first < known.size(); first += writesPerBatch) {
            Transaction removal(database);
            for (std::size_t i = first; i < std::min(known.size(), first + writesPerBatch); ++i)
                if (!known[i].seen) {
                    writer.remove(known[i]);
                    ++counts.removed;
                }
            writer.flushCounts();
            removal.commit();
        }
    } catch (const DatabaseError& error) {
        stopReaders();
        throw CollectionError("cannot write the database '" +
                              printablePath(request.database.c_str()) + "': " + error.what());
    } catch (...) {
        stopReaders();
        throw;
    }
    // The whole collection in the database file itself, ready to be copied (SQLite removes the
    // emptied log when the last connection closes). The file stays in WAL mode, so that a
    // reader never keeps the next update from starting.
    try {
        database.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const DatabaseError&) {
    }
    return counts;
}

std::string summaryLine(const BuildCounts& counts) {
    return std::to_string(counts.added) + " added, " + std::to_string(counts.updated) +
           " updated, " + std::to_string(counts.removed) + " removed, " +
           std::to_string(counts.unchanged) + " unchanged, " + std::to_string(counts.skipped) +
           " skipped";
}

std::string collectionInfo(const std::string& path) {
    Database database = openForReading(path);
    try {
        const StoredCounts counts = countStored(database);
        const CollectionSettings settings = readSettings(database);
        const std::int64_t notes =
            database.integer("SELECT coalesce(sum(length), 0) FROM melodies WHERE reason IS NULL");
        std::string text = "schema version: " +
                           std::to_string(database.integer("PRAGMA user_version")) + "\n";
        text += "melodies: " + std::to_string(counts.melodies) + "\n";
        text += "notes: " + std::to_string(notes) + "\n";
        text += "skipped: " + std::to_string(counts.skipped) + "\n";
        const std::string midi = midiOptionsText(settings.midi);
        text += "MIDI choice: " + (midi.empty() ? std::string("default") : midi) + "\n";
        for (const std::string& root : settings.roots) text += "path: " + printablePath(root.c_str()) + "\n";
        return text;
    } catch (const DatabaseError& error) {
        throw CollectionError("cannot read the database '" + printablePath(path.c_str()) +
                              "': " + error.what());
    }
}

}  // namespace tindel::detail
