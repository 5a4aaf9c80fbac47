#include "store/collectionBuild.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <optional>

#include "files/collection.h"
#include "files/melodyFile.h"
#include "files/sharedWalk.h"
#include "ranking/ranking.h"
#include "store/schema.h"
#include "store/shapeIndex.h"
#include "store/storedMelodies.h"
#include "store/summary.h"
#include "text/printablePath.h"

namespace tindel::detail {

namespace {

// A transaction closes after this many writes or this long, whichever comes first: a killed
// run loses at most one batch. Few, large transactions write the pages that every batch
// touches (the ends of the tables and of the path index, the summaries of each length) once
// per batch; the first batches are smaller (doubling from firstBatch), so that the first rows
// are in the file soon after a build starts.
constexpr std::size_t firstBatch = 1000;
constexpr std::size_t writesPerBatch = 50000;
constexpr std::chrono::milliseconds batchTime(1000);
// Chunks of results waiting for the writer (readers wait beyond it, which bounds memory), the
// paths a reader takes from the walk at a time, and the results it gathers before it hands
// them over: few hand-offs between the threads.
constexpr std::size_t queueLimit = 64;
constexpr std::size_t pathsPerTake = 32;
constexpr std::size_t resultsPerChunk = 256;
constexpr std::size_t maxStoredNotes = 1000000000;
// The log (in frames, of a page each: 256 MiB of 4 KiB pages) beyond which the writer
// checkpoints it itself, so that the next batch writes it from its start again instead of
// growing it. Counted after each commit by the hook of the writer's connection: the file's
// size does not shrink when the log starts again, and once past the limit it had the writer
// checkpoint after every batch, serially, not the checkpointer beside it.
constexpr int walLimitFrames = 65536;

// A row of the database as a reader found it by its path.
struct Known {
    std::int64_t id = 0;
    std::int64_t size = 0;
    std::int64_t mtime = 0;
    std::int64_t length = 0;
    bool bad = false;
};

// What a reader found for one path.
struct Result {
    enum Kind { unchanged, melody, bad, own } kind = melody;  // own: the database's own files
    std::string path;
    std::optional<Known> known;  // its row, when the database held one
    std::int64_t size = -1;
    std::int64_t mtime = 0;
    bool midi = false;  // read from a MIDI file, under the collection's choice
    std::vector<std::uint8_t> notes;
    std::vector<std::uint8_t> histogram;  // the index's summary, made by the reader
    std::string reason;
};

std::int64_t nanoseconds(const struct timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// The blocks of shape postings of a transaction (of melodiesPerShapeBlock melodies each, the
// last one of fewer), encoded on a thread of their own while the writer writes the rows: the
// writer hands over each melody it writes, writes the blocks encoded as it goes, and the last
// one at the end of the transaction.
class ShapeEncoder {
public:
    ShapeEncoder() : thread_([this] { run(); }) {}
    ~ShapeEncoder() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    ShapeEncoder(const ShapeEncoder&) = delete;
    ShapeEncoder& operator=(const ShapeEncoder&) = delete;

    // Adds the shapes of the melody of the given id to the block.
    void add(std::int64_t id, std::vector<std::uint8_t>&& notes) {
        gathered_.emplace_back(id, std::move(notes));
        if (gathered_.size() >= handOverCount) handOver();
    }

    // Writes the blocks encoded whole so far into the table (in the caller's transaction).
    // Throws DatabaseError.
    void writeEncoded(Database& database) {
        std::deque<ShapeBlock> blocks;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            blocks.swap(encoded_);
        }
        for (ShapeBlock& block : blocks) block.write(database);
    }

    // Writes every block of the melodies added since the last call into the table (in the
    // caller's transaction), once they are all encoded. Throws DatabaseError, and what the
    // encoding threw (std::bad_alloc).
    void write(Database& database) {
        handOver();
        std::unique_lock<std::mutex> hold(lock_);
        idle_.wait(hold, [&] { return waiting_.empty() && !busy_; });
        if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
        hold.unlock();
        writeEncoded(database);
        block_.write(database);
        inBlock_ = 0;
    }

private:
    using Melodies = std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>>;
    static constexpr std::size_t handOverCount = 256;

    void handOver() {
        if (gathered_.empty()) return;
        {
            const std::lock_guard<std::mutex> hold(lock_);
            waiting_.push_back(std::exchange(gathered_, {}));
        }
        wake_.notify_one();
    }

    void run() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [&] { return !waiting_.empty() || stopped_; });
            if (waiting_.empty()) return;
            Melodies melodies = std::move(waiting_.front());
            waiting_.pop_front();
            busy_ = true;
            hold.unlock();
            try {
                if (!failed_)
                    for (const auto& [id, notes] : melodies) {
                        block_.add(id, notes);
                        if (++inBlock_ < melodiesPerShapeBlock) continue;
                        ShapeBlock full = std::exchange(block_, ShapeBlock());
                        inBlock_ = 0;
                        const std::lock_guard<std::mutex> encoded(lock_);
                        encoded_.push_back(std::move(full));
                    }
            } catch (...) {
                failed_ = true;
                hold.lock();
                failure_ = std::current_exception();
                hold.unlock();
            }
            melodies.clear();
            hold.lock();
            busy_ = false;
            if (waiting_.empty()) idle_.notify_all();
        }
    }

    ShapeBlock block_;  // the encoder's while busy, the writer's once idle
    std::size_t inBlock_ = 0;  // melodies in block_, likewise
    std::deque<ShapeBlock> encoded_;  // whole blocks not yet written
    Melodies gathered_;  // the writer's
    std::mutex lock_;
    std::condition_variable wake_, idle_;
    std::deque<Melodies> waiting_;
    bool busy_ = false, stopped_ = false;
    bool failed_ = false;  // the encoder's
    std::exception_ptr failure_;
    std::thread thread_;  // last: starts once the rest is made
};

// The statements of the writer, and the rows it has met in this run.
struct Writer {
    Database& database;
    std::string midiColumn;
    // A path is written once: a new row's path is looked for first, among the rows added in
    // this run (the reader looked among the others).
    Statement findPath{database, "SELECT 1 FROM melodies WHERE hash = ? AND path = ?"};
    Statement insertMelody{database,
                           "INSERT INTO melodies (path, hash, size, mtime, choice, length, reason, "
                           "notes) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"};
    Statement updateMelody{database,
                           "UPDATE melodies SET size = ?, mtime = ?, choice = ?, length = ?, "
                           "reason = ?, notes = ? WHERE id = ?"};
    Statement deleteMelody{database, "DELETE FROM melodies WHERE id = ?"};
    // A summary of a new row, or of a melody whose length changed (its old one deleted), is
    // inserted; one of the same length replaces its old one: a plain insert descends the tree
    // once, not twice.
    Statement insertSummary{database,
                            "INSERT INTO summaries (length, id, histogram) VALUES (?, ?, ?)"};
    Statement replaceSummary{database,
                             "INSERT OR REPLACE INTO summaries (length, id, histogram) "
                             "VALUES (?, ?, ?)"};
    Statement deleteSummary{database, "DELETE FROM summaries WHERE length = ? AND id = ?"};

    Statement addCount{database,
                       "INSERT INTO settings (name, value) VALUES (?, ?) "
                       "ON CONFLICT (name) DO UPDATE SET value = value + excluded.value"};
    // The changes to the counts of melodies and skipped items since the last flush.
    long long melodies = 0, skipped = 0;
    // The shape postings of the melodies written since the last flush: one block.
    ShapeEncoder shapes;
    // The ids of the rows this run has met (found by their paths, written or added).
    std::vector<bool> seen;
    // The summaries of the melodies written since the last flush, written at the flush in
    // the order of their table: (length, id) in the walk's order would descend the tree to
    // some 150 places in turn, at 1.5 times the cost.
    struct PendingSummary {
        std::int64_t length, id;
        std::vector<std::uint8_t> histogram;
        bool replaces;  // the melody's summary of the same length
    };
    std::vector<PendingSummary> summaries;

    Writer(Database& database, std::string midiColumn)
        : database(database), midiColumn(std::move(midiColumn)) {}

    // Marks the row of id as met; false when it was already (a path met twice in one walk).
    bool meet(std::int64_t id) {
        const auto at = static_cast<std::size_t>(id);
        if (at >= seen.size()) seen.resize(std::max(at + 1, 2 * seen.size()));
        if (seen[at]) return false;
        seen[at] = true;
        return true;
    }

    bool met(std::int64_t id) const {
        const auto at = static_cast<std::size_t>(id);
        return at < seen.size() && seen[at];
    }

    // Writes the summaries and the changes to the counts, in the transaction about to be
    // committed, so that the counts always agree with the rows; and the block of shape
    // postings of its melodies.
    void flushCounts() {
        std::sort(summaries.begin(), summaries.end(),
                  [](const PendingSummary& a, const PendingSummary& b) {
                      return a.length != b.length ? a.length < b.length : a.id < b.id;
                  });
        for (const PendingSummary& each : summaries) {
            Statement& put = each.replaces ? replaceSummary : insertSummary;
            put.bind(1, each.length).bind(2, each.id).bindBlob(3, each.histogram).run();
        }
        summaries.clear();
        addCount.bind(1, std::string_view(melodiesSetting)).bind(2, melodies).run();
        addCount.bind(1, std::string_view(skippedSetting)).bind(2, skipped).run();
        melodies = skipped = 0;
        shapes.write(database);
    }

    // Drops what the index held for a known row.
    void forget(const Known& known) {
        --(known.bad ? skipped : melodies);
        if (known.bad) return;
        deleteSummary.bind(1, known.length).bind(2, known.id).run();
    }

    // Whether path is stored already (added earlier in this run).
    bool stored(const std::string& path, std::int64_t hash) {
        findPath.bind(1, hash).bind(2, path);
        const bool found = findPath.step();
        findPath.reset();
        return found;
    }

    // Writes result over its known row, or as a new row; false when the new row's path is
    // stored already (added earlier in this run), and nothing was written. A melody written
    // over a melody replaces its row (with the notes) and its summary in place, so that a
    // changed file touches as few pages as it can. The notes then go on to the shape postings.
    bool write(Result& result) {
        const bool good = result.kind == Result::melody;
        const auto length = static_cast<std::int64_t>(result.notes.size());
        const Known* known = result.known ? &*result.known : nullptr;
        Statement& row = known != nullptr ? updateMelody : insertMelody;
        int at = 1;
        if (known == nullptr) {
            const std::int64_t hash = pathHash(result.path);
            if (stored(result.path, hash)) return false;
            row.bind(at++, result.path);
            row.bind(at++, hash);
        }
        row.bind(at++, result.size);
        row.bind(at++, result.mtime);
        row.bind(at++, std::string_view(result.midi ? midiColumn.c_str() : rawChoiceColumn));
        row.bind(at++, length);
        if (good) {
            row.bindNull(at++);
            row.bindBlob(at++, result.notes);
        } else {
            row.bind(at++, result.reason);
            row.bindNull(at++);
        }
        std::int64_t id;
        if (known != nullptr) {
            if (good && !known->bad) {
                --melodies;
                if (known->length != length)
                    deleteSummary.bind(1, known->length).bind(2, known->id).run();
            } else {
                forget(*known);
            }
            row.bind(at, known->id);
            row.run();
            id = known->id;
        } else {
            row.run();
            id = database.lastInsertId();
            meet(id);
        }
        ++(good ? melodies : skipped);
        if (!good) return true;
        const bool replaces = known != nullptr && !known->bad && known->length == length;
        summaries.push_back({length, id, std::move(result.histogram), replaces});
        shapes.add(id, std::move(result.notes));
        return true;
    }

    void remove(const Known& known) {
        forget(known);
        deleteMelody.bind(1, known.id).run();
    }
};

// The results of the readers, in chunks in the order they come, bounded by queueLimit.
struct ResultQueue {
    std::mutex lock;
    std::condition_variable space;  // readers wait for it
    std::condition_variable ready;  // the writer waits for results, or for the readers' end
    std::deque<std::vector<Result>> results;
    unsigned readers = 0;  // still running
    bool failed = false;   // the writer stopped: readers stop too
    std::exception_ptr readerFailure;  // a reader that stopped on an exception (memory)

    void push(std::vector<Result>&& chunk) {
        if (chunk.empty()) return;
        std::unique_lock<std::mutex> hold(lock);
        space.wait(hold, [&] { return results.size() < queueLimit || failed; });
        if (failed) return;
        results.push_back(std::move(chunk));
        if (results.size() == 1) ready.notify_one();
    }
};

// Checkpoints the log on a thread of its own, so that the writer never waits for the copy
// into the database file and its flush: PASSIVE, beside the writer's transactions.
class Checkpointer {
public:
    explicit Checkpointer(const std::string& path)
        : database_(path, OpenMode::readWrite), thread_([this] { run(); }) {}
    ~Checkpointer() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            stopped_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Checkpointer(const Checkpointer&) = delete;
    Checkpointer& operator=(const Checkpointer&) = delete;

    // Asks for a checkpoint of what is committed so far.
    void request() {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            requested_ = true;
        }
        wake_.notify_one();
    }

private:
    void run() {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            wake_.wait(hold, [&] { return requested_ || stopped_; });
            if (!requested_) return;
            requested_ = false;
            hold.unlock();
            // A checkpoint that fails leaves the log as it is, for the next one and the
            // writer's last.
            try {
                database_.exec("PRAGMA wal_checkpoint(PASSIVE)");
            } catch (const DatabaseError&) {
            }
            hold.lock();
        }
    }

    Database database_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopped_ = false;
    std::thread thread_;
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

    // The rows stored before this run. Each reader finds a file's row by its path, through the
    // path index, on a connection of its own: nothing of the stored rows is held in memory.
    const StoredCounts countsBefore = countStored(database);
    const auto rowsBefore = static_cast<std::int64_t>(countsBefore.melodies + countsBefore.skipped);
    const std::int64_t lastIdBefore = database.integer("SELECT coalesce(max(id), 0) FROM melodies");

    // The readers: the walk shared, files read and rows looked up on every thread.
    SharedWalk walk(settings.roots, {});
    ResultQueue queue;
    const auto warn = [&](const std::string& path, const std::string& reason) {
        if (callbacks.warn) callbacks.warn(path, reason);
    };
    // Finds the stored row of result's path; true when it holds the file as it is now.
    const auto lookUp = [&](Result& result, const std::string& path,
                            std::optional<Statement>& lookup) {
        if (!lookup) return false;
        lookup->bind(1, pathHash(path)).bind(2, path);
        bool same = false;
        if (lookup->step()) {
            result.known = Known{lookup->integer(0), lookup->integer(1), lookup->integer(2),
                                 lookup->integer(3), !lookup->isNull(5)};
            const std::string_view choice = lookup->text(4);
            same = !result.known->bad && result.known->size == result.size &&
                   result.known->mtime == result.mtime &&
                   (choice == rawChoiceColumn || choice == midiColumn);
        }
        lookup->reset();
        return same;
    };
    const auto read = [&](const WalkedFile& file, std::optional<Statement>& lookup) {
        const std::string& path = file.path;
        Result result;
        struct stat status = file.status;
        if (file.stated || stat(path.c_str(), &status) == 0) {
            if (isOwn(status)) {
                result.kind = Result::own;
                return result;
            }
            result.size = status.st_size;
            result.mtime = nanoseconds(status.st_mtim);
        }
        // An unchanged file's result needs only the row's id.
        if (lookUp(result, path, lookup)) {
            result.kind = Result::unchanged;
            return result;
        }
        result.path = path;
        try {
            MelodyFile melody = readMelodyFile(path, settings.midi, limits);
            result.midi = melody.midi;
            result.notes = std::move(melody.melody);
            result.kind = Result::melody;
            if (!melody.warning.empty() && callbacks.notice) callbacks.notice(path, melody.warning);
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
            // The reader's own connection, for the rows stored before this run.
            std::optional<Database> connection;
            std::optional<Statement> lookup;
            if (rowsBefore > 0) {
                connection.emplace(request.database, OpenMode::readOnly);
                connection->exec("PRAGMA cache_size = -2048");
                lookup.emplace(*connection,
                               "SELECT id, size, mtime, length, choice, reason FROM melodies "
                               "WHERE hash = ? AND path = ?");
            }
            // An entry that the walk passes over, recorded with its reason.
            const SkipEntry skip = [&](const std::string& path, const std::string& reason) {
                warn(path, reason);
                Result result;
                result.kind = Result::bad;
                result.path = path;
                result.reason = reason;
                lookUp(result, path, lookup);
                std::vector<Result> chunk;
                chunk.push_back(std::move(result));
                queue.push(std::move(chunk));
            };
            std::vector<WalkedFile> paths;
            std::vector<Result> chunk;
            while (walk.take(paths, pathsPerTake, skip)) {
                // One read transaction for the lookups of a take, rather than one each: each
                // begins under a lock of the log that every connection of the process shares.
                if (connection) connection->exec("BEGIN");
                for (const WalkedFile& file : paths) chunk.push_back(read(file, lookup));
                if (connection) connection->exec("COMMIT");
                if (chunk.size() >= resultsPerChunk) queue.push(std::exchange(chunk, {}));
            }
            queue.push(std::move(chunk));
        } catch (...) {
            // The walk is cut short: nothing may be removed; the writer rethrows it.
            walk.stop();
            const std::lock_guard<std::mutex> hold(queue.lock);
            if (!queue.readerFailure) queue.readerFailure = std::current_exception();
        }
        const std::lock_guard<std::mutex> hold(queue.lock);
        --queue.readers;
        queue.ready.notify_one();
    };

    std::vector<std::thread> readers;
    queue.readers = threads;
    for (unsigned i = 0; i < threads; ++i) readers.emplace_back(reader);
    const auto stopReaders = [&] {
        walk.stop();
        {
            const std::lock_guard<std::mutex> hold(queue.lock);
            queue.failed = true;
        }
        queue.space.notify_all();
        for (std::thread& thread : readers) thread.join();
    };

    BuildCounts counts;
    try {
        // Checkpoints on their own thread while the writer writes.
        database.watchLog();
        // A batch's pages held until its commit rather than spilled to the log and read back.
        database.exec("PRAGMA cache_size = -65536");
        std::optional<Checkpointer> checkpointer;
        checkpointer.emplace(request.database);
        Writer writer(database, midiColumn);
        std::optional<Transaction> transaction;
        std::size_t writes = 0, batch = firstBatch;
        std::int64_t metBefore = 0;  // rows stored before this run that the walk met
        auto opened = std::chrono::steady_clock::now();
        std::deque<std::vector<Result>> chunks;
        for (bool more = true; more;) {
            {
                std::unique_lock<std::mutex> hold(queue.lock);
                queue.ready.wait_for(hold, batchTime, [&] {
                    return !queue.results.empty() || queue.readers == 0;
                });
                if (queue.results.empty() && queue.readers == 0) more = false;
                chunks.swap(queue.results);
            }
            queue.space.notify_all();
            for (std::vector<Result>& chunk : chunks)
                for (Result& result : chunk) {
                    if (result.kind == Result::own) continue;
                    // A path met twice in one walk counts once.
                    bool first = !result.known || writer.meet(result.known->id);
                    if (first && result.kind != Result::unchanged) {
                        if (!transaction) {
                            transaction.emplace(database);
                            opened = std::chrono::steady_clock::now();
                        }
                        first = writer.write(result);
                        ++writes;
                    }
                    if (first) {
                        if (result.known && result.known->id <= lastIdBefore) ++metBefore;
                        if (result.kind == Result::bad) ++counts.skipped;
                        else if (result.kind == Result::unchanged) ++counts.unchanged;
                        else if (result.known) ++counts.updated;
                        else ++counts.added;
                    }
                    if (callbacks.done) callbacks.done();
                }
            chunks.clear();
            if (transaction) writer.shapes.writeEncoded(database);
            if (transaction && (writes >= batch || !more ||
                                std::chrono::steady_clock::now() - opened >= batchTime)) {
                writer.flushCounts();
                transaction->commit();
                transaction.reset();
                writes = 0;
                batch = std::min(writesPerBatch, 2 * batch);
                checkpointer->request();
                if (database.logFrames() > walLimitFrames)
                    database.exec("PRAGMA wal_checkpoint(PASSIVE)");
            }
        }
        for (std::thread& thread : readers) thread.join();
        readers.clear();
        if (queue.readerFailure) std::rethrow_exception(queue.readerFailure);

        // The files gone, once the whole walk is written: the rows stored before that it did
        // not meet.
        if (metBefore < rowsBefore) {
            std::vector<Known> gone;
            Statement rows(database,
                           "SELECT id, length, reason IS NOT NULL FROM melodies WHERE id <= ?");
            rows.bind(1, lastIdBefore);
            while (rows.step())
                if (!writer.met(rows.integer(0)))
                    gone.push_back({rows.integer(0), 0, 0, rows.integer(1), rows.integer(2) != 0});
            rows.reset();
            for (std::size_t first = 0; first < gone.size(); first += writesPerBatch) {
                Transaction removal(database);
                for (std::size_t i = first; i < std::min(gone.size(), first + writesPerBatch); ++i)
                    writer.remove(gone[i]);
                writer.flushCounts();
                removal.commit();
            }
            counts.removed = gone.size();
        }
        checkpointer.reset();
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
