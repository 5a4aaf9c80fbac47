#include "store/dbSource.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "store/schema.h"
#include "store/shapeCandidates.h"
#include "store/summary.h"
#include "text/printablePath.h"

namespace tindel::detail {

namespace {

// Row ids per range of a full scan at most (a small collection is cut into rangesPerWorker
// ranges per worker, so that every worker has some); summaries a worker takes from the index's
// walk at a time, and candidates from the ordered list; summaries nearest in length that the
// seed looks at.
constexpr std::int64_t rangeSize = 512;
constexpr std::int64_t rangesPerWorker = 4;
constexpr std::size_t summariesPerTake = 256;
constexpr std::size_t candidatesPerTake = 16;
constexpr std::size_t seedSummaries = 4096;

// A worker's own connection and the items it has read but not handed out yet.
struct Worker {
    std::optional<Database> database;
    std::optional<Statement> range;
    std::optional<Statement> lookup;
    std::vector<SourceItem> items;
    std::size_t next = 0;
};

struct Summary {
    std::int64_t length = 0;
    std::int64_t id = 0;
    std::vector<std::uint8_t> histogram;
};

// A melody that the index could not rule out: its lower bound on the distance, its length
// and its id.
struct Candidate {
    long long lower = 0;
    std::size_t length = 0;
    std::int64_t id = 0;
};

// Candidates by increasing bound under the measure (the normalized one as a fraction of the
// two lengths), then by id.
bool boundBefore(const Candidate& a, const Candidate& b, Measure measure, std::size_t m) {
    if (measure == Measure::normalized) {
        const auto x = static_cast<unsigned long long>(a.lower) * (m + b.length);
        const auto y = static_cast<unsigned long long>(b.lower) * (m + a.length);
        if (x != y) return x < y;
    } else if (a.lower != b.lower) {
        return a.lower < b.lower;
    }
    return a.id < b.id;
}

// One side of the index's walk away from the query's length: longer items (up) or shorter.
struct Side {
    std::optional<Statement> rows;
    std::optional<Summary> peeked;
    bool open = true;
};

}  // namespace

// The index runs in two passes. The first walks the summaries outward from the query's length
// and keeps each melody whose bound does not exceed the seed, the score of the worst of a few
// melodies scored at the start, which no final bar can exceed; the walk ends, on each side,
// where the length alone exceeds it. The second hands out the candidates by increasing bound
// and ends at the first whose bound exceeds the bar of the ranking.
struct CollectionSource::State {
    std::string path;
    Database shared;
    StoredCounts counts;
    Skip skip;
    Passed passed;
    std::atomic<std::size_t>& indices;
    std::once_flag skippedTold;
    std::vector<Worker> workers;

    // The full scan: the next range's first id, and the largest id when opened.
    std::atomic<std::int64_t> nextStart{0};
    std::int64_t lastId = 0;
    std::int64_t rowsPerRange = rangeSize;

    // The index, for one query.
    bool indexed = false;
    RankOptions options;
    std::vector<std::uint8_t> queryNotes;
    QueryHistogram query;
    std::mutex lock;
    std::condition_variable firstPassDone;
    Side up, down;
    // The seed's summaries, read under lock and bounded in slices by every worker.
    bool seedRead = false;
    std::vector<Summary> nearest;
    std::size_t seedNext = 0, seedBounded = 0;
    std::vector<Candidate> nearestKept;
    std::condition_variable seedPlanted;
    bool seeded = false;
    std::optional<Score> seed;
    std::size_t inFlight = 0;  // summaries taken in the first pass and not yet bounded
    bool walkOver = false;
    std::vector<Candidate> candidates;
    std::atomic<bool> ordered{false};
    bool scanInstead = false;  // set with ordered
    std::int64_t shortest = 0, longest = 0;  // the least and the greatest length stored
    std::atomic<std::size_t> nextCandidate{0};
    std::atomic<bool> candidatesOver{false};

    // The shape postings' candidates, for one local or occurrences query.
    std::unique_ptr<ShapeCandidates> shapes;

    State(const std::string& path, std::atomic<std::size_t>& indices)
        : path(path), shared(openForReading(path)), indices(indices) {}

    // The worker's connection, in one read transaction for the whole run: one snapshot, and
    // no check of the file's journal before each of its many small reads.
    Database& connection(Worker& worker) {
        if (!worker.database) {
            worker.database.emplace(openForReading(path));
            // Rows are read once, in order: a small cache per worker is enough.
            worker.database->exec("PRAGMA cache_size = -2048; BEGIN");
            worker.database->integer("SELECT count(*) FROM settings");
        }
        return *worker.database;
    }

    std::optional<StoredMelody> lookUp(Worker& worker, std::int64_t id) {
        Database& database = connection(worker);
        if (!worker.lookup) {
            const NotesSql sql = notesSql(database);
            worker.lookup.emplace(database, ("SELECT m.path, " + sql.notes + " FROM " + sql.from +
                                             " WHERE m.id = ? AND m.reason IS NULL")
                                                .c_str());
        }
        Statement& row = *worker.lookup;
        row.bind(1, id);
        std::optional<StoredMelody> melody;
        if (row.step()) {
            const auto notes = row.blob(1);
            melody = StoredMelody{id, std::string(row.text(0)), {notes.begin(), notes.end()}};
        }
        row.reset();
        return melody;
    }

    void advance(Side& side) {
        side.peeked.reset();
        if (!side.open || !side.rows->step()) {
            side.open = false;
            return;
        }
        const auto histogram = side.rows->blob(2);
        side.peeked = Summary{side.rows->integer(0), side.rows->integer(1),
                              {histogram.begin(), histogram.end()}};
    }

    std::size_t distanceTo(const Side& side) const {
        return static_cast<std::size_t>(
            std::llabs(side.peeked->length - static_cast<long long>(query.length)));
    }

    bool within(long long lower, std::size_t n, const std::optional<Score>& bar) const {
        return !bar || mayReach(lower, query.length, n, *bar, options.measure);
    }

    // Up to count summaries nearest in length first, each side closed once its next length
    // alone exceeds the seed. Under lock.
    std::vector<Summary> walk(std::size_t count) {
        std::vector<Summary> taken;
        while (taken.size() < count) {
            Side* side = nullptr;
            for (Side* each : {&up, &down})
                if (each->peeked && (side == nullptr || distanceTo(*each) < distanceTo(*side)))
                    side = each;
            if (side == nullptr) break;
            const std::size_t n = static_cast<std::size_t>(side->peeked->length);
            if (!within(static_cast<long long>(distanceTo(*side)), n, seed)) {
                side->open = false;
                side->peeked.reset();
                continue;
            }
            taken.push_back(std::move(*side->peeked));
            advance(*side);
        }
        return taken;
    }

    void sortByBound(std::vector<Candidate>& list) const {
        std::sort(list.begin(), list.end(), [this](const Candidate& a, const Candidate& b) {
            return boundBefore(a, b, options.measure, query.length);
        });
    }

    // The candidates among summaries, under the seed.
    std::vector<Candidate> bound(std::span<const Summary> summaries) const {
        std::vector<Candidate> kept;
        for (const Summary& summary : summaries) {
            const std::size_t n = static_cast<std::size_t>(summary.length);
            const long long lower = distanceLowerBound(query, n, summary.histogram);
            if (within(lower, n, seed)) kept.push_back({lower, n, summary.id});
        }
        return kept;
    }

    // The seed: the options.limit-th best score of the 2 * options.limit melodies of least bound
    // among the ones nearest in length (an eighth of the collection: nearest, whose bounds are
    // nearestKept), scored by the library as the ranking scores them. Those are melodies of the
    // collection, so no final bar exceeds it. A seed that admits every length leaves the walk
    // nothing to cut: the rows are read in order instead. Under lock, once.
    void plantSeed() {
        seeded = true;
        std::vector<Candidate>& first = nearestKept;
        const std::size_t scoredCount = std::min(first.size(), 2 * options.limit);
        std::partial_sort(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(scoredCount),
                          first.end(), [this](const Candidate& a, const Candidate& b) {
                              return boundBefore(a, b, options.measure, query.length);
                          });
        std::vector<Score> scored;
        for (std::size_t i = 0; i < scoredCount; ++i)
            if (const std::optional<StoredMelody> melody = melodyById(shared, first[i].id))
                scored.push_back(score(queryNotes, melody->notes, options.measure, options.k,
                                       true));
        if (scored.size() >= options.limit) {
            std::sort(scored.begin(), scored.end(), [this](const Score& a, const Score& b) {
                return compareScores(a, b, options.measure) < 0;
            });
            seed = scored[options.limit - 1];
        }
        const auto m = static_cast<long long>(query.length);
        if (!seed || (within(std::llabs(m - shortest), static_cast<std::size_t>(shortest), seed) &&
                      within(std::llabs(longest - m), static_cast<std::size_t>(longest), seed))) {
            scanInstead = true;
            walkOver = true;
        } else {
            std::size_t kept = 0;
            for (const Candidate& candidate : first)
                if (within(candidate.lower, candidate.length, seed)) {
                    candidates.push_back(candidate);
                    ++kept;
                }
            if (passed) passed(nearest.size() - kept);
        }
        nearest = {};
        nearestKept = {};
        seedPlanted.notify_all();
    }

    // The seed's summaries, read by the first worker to come; every worker then bounds slices
    // of them (the bounds are most of the seed's cost), and the one that bounds the last plants
    // the seed. Returns once it is planted. Under lock.
    void seedPass(std::unique_lock<std::mutex>& hold) {
        if (!seedRead) {
            seedRead = true;
            nearest = walk(std::max<std::size_t>(seedSummaries, counts.melodies / 8));
            if (nearest.empty()) plantSeed();
        }
        while (!seeded) {
            if (seedNext == nearest.size()) {
                seedPlanted.wait(hold, [&] { return seeded; });
                break;
            }
            const std::size_t first = seedNext;
            const std::size_t count = std::min(summariesPerTake * 4, nearest.size() - first);
            seedNext += count;
            try {
                hold.unlock();
                const std::vector<Candidate> kept =
                    bound(std::span<const Summary>(nearest).subspan(first, count));
                hold.lock();
                nearestKept.insert(nearestKept.end(), kept.begin(), kept.end());
                seedBounded += count;
                if (seedBounded == nearest.size()) plantSeed();
            } catch (...) {
                // The run stops; the workers waiting for the seed go on to the plain scan.
                if (!hold.owns_lock()) hold.lock();
                seeded = scanInstead = walkOver = true;
                seedPlanted.notify_all();
                throw;
            }
        }
    }

    // The first pass, shared by the workers; returns once every summary it reads is bounded.
    void firstPass() {
        std::unique_lock<std::mutex> hold(lock);
        seedPass(hold);
        while (!walkOver) {
            const std::vector<Summary> taken = walk(summariesPerTake);
            if (taken.empty()) {
                walkOver = true;
                break;
            }
            ++inFlight;
            hold.unlock();
            const std::vector<Candidate> kept = bound(taken);
            if (passed) passed(taken.size() - kept.size());
            hold.lock();
            candidates.insert(candidates.end(), kept.begin(), kept.end());
            --inFlight;
        }
        if (inFlight == 0 && !ordered) {
            // When the bounds rule out too few, reading rows in order costs less than looking
            // up the candidates one by one: the full scan, which is exact as well.
            if (candidates.size() * 4 > counts.melodies) scanInstead = true;
            if (scanInstead) candidates = {};
            sortByBound(candidates);
            ordered = true;
            firstPassDone.notify_all();
        }
        firstPassDone.wait(hold, [&] { return ordered.load(); });
    }

    // Fills worker.items from the index; false once no candidate that remains can be kept.
    bool refillIndexed(Worker& worker, const CurrentBar& bar) {
        if (!ordered) firstPass();
        if (scanInstead) return refillRange(worker);
        while (!candidatesOver) {
            const std::size_t first = nextCandidate.fetch_add(candidatesPerTake);
            if (first >= candidates.size()) {
                candidatesOver = true;
                break;
            }
            const std::size_t last = std::min(candidates.size(), first + candidatesPerTake);
            for (std::size_t i = first; i < last; ++i) {
                const std::optional<Score> current = bar(0);
                // In order of bound: none after the first beyond the bar can be kept either.
                if (!within(candidates[i].lower, candidates[i].length, current)) {
                    candidatesOver = true;
                    break;
                }
                std::optional<StoredMelody> melody = lookUp(worker, candidates[i].id);
                if (!melody) continue;  // removed since the walk began
                worker.items.push_back(
                    {indices++, std::move(melody->path), std::move(melody->notes)});
            }
            if (!worker.items.empty()) return true;
        }
        return false;
    }

    // Fills worker.items from the shape postings' candidates; false once none can be kept.
    bool refillShapes(Worker& worker, const CurrentBar& bar) {
        std::vector<std::int64_t> ids;
        while (shapes->next(connection(worker), bar, ids)) {
            for (const std::int64_t id : ids) {
                std::optional<StoredMelody> melody = lookUp(worker, id);
                if (!melody) continue;  // removed since the postings were written
                worker.items.push_back(
                    {indices++, std::move(melody->path), std::move(melody->notes)});
            }
            if (!worker.items.empty()) return true;
        }
        return shapes->scanInstead() && refillRange(worker);
    }

    // Fills worker.items with the next range of rows; false once every range is taken.
    bool refillRange(Worker& worker) {
        for (;;) {
            const std::int64_t start = nextStart.fetch_add(rowsPerRange);
            if (start > lastId) return false;
            // The connection opened for the first range: a worker that comes once every range
            // is taken (a small collection) opens none.
            if (!worker.range) {
                Database& database = connection(worker);
                const NotesSql sql = notesSql(database);
                worker.range.emplace(database, ("SELECT m.path, " + sql.notes + " FROM " +
                                                sql.from +
                                                " WHERE m.id >= ? AND m.id < ? AND "
                                                "m.reason IS NULL ORDER BY m.id")
                                                   .c_str());
            }
            Statement& rows = *worker.range;
            rows.bind(1, start).bind(2, start + rowsPerRange);
            while (rows.step()) {
                const auto notes = rows.blob(1);
                worker.items.push_back(
                    {indices++, std::string(rows.text(0)), {notes.begin(), notes.end()}});
            }
            rows.reset();
            if (!worker.items.empty()) return true;
        }
    }
};
CollectionSource::CollectionSource(const std::string& path, std::span<const Sequence> queries,
                                   const RankOptions& options, bool useIndex,
                                   std::atomic<std::size_t>& indices, Skip skip, Passed passed)
    : state_(std::make_unique<State>(path, indices)) {
    State& state = *state_;
    state.skip = std::move(skip);
    state.passed = std::move(passed);
    state.workers.resize(workerCount(options.workers));
    try {
        state.counts = countStored(state.shared);
        state.lastId = state.shared.integer("SELECT max(id) FROM melodies");
        const auto ranges = static_cast<std::int64_t>(state.workers.size()) * rangesPerWorker;
        state.rowsPerRange =
            std::clamp<std::int64_t>((state.lastId + ranges) / ranges, 1, rangeSize);
        state.indexed = useIndex && options.prune && options.limit > 0 && queries.size() == 1 &&
                        (options.measure == Measure::global ||
                         options.measure == Measure::normalized);
        if (state.indexed) {
            state.options = options;
            state.queryNotes.assign(queries.front().begin(), queries.front().end());
            state.query = queryHistogram(queries.front());
            const auto m = static_cast<std::int64_t>(state.query.length);
            state.up.rows.emplace(state.shared,
                                  "SELECT length, id, histogram FROM summaries "
                                  "WHERE length >= ? ORDER BY length, id");
            state.up.rows->bind(1, m);
            state.down.rows.emplace(state.shared,
                                    "SELECT length, id, histogram FROM summaries "
                                    "WHERE length < ? ORDER BY length DESC, id DESC");
            state.down.rows->bind(1, m);
            state.advance(state.up);
            state.advance(state.down);
            // Two subqueries, each one step down the index; min and max in one select would
            // scan every summary.
            Statement lengths(state.shared,
                              "SELECT (SELECT min(length) FROM summaries), "
                              "(SELECT max(length) FROM summaries)");
            if (lengths.step()) {
                state.shortest = lengths.integer(0);
                state.longest = lengths.integer(1);
            }
        } else if (useIndex && ShapeCandidates::applies(queries, options, state.shared)) {
            state.shapes = std::make_unique<ShapeCandidates>(queries.front(), options,
                                                             state.counts.melodies, state.passed);
        }
    } catch (const DatabaseError& error) {
        throw CollectionError("cannot read the database '" + printablePath(path.c_str()) +
                              "': " + error.what());
    }
}

CollectionSource::~CollectionSource() = default;

bool CollectionSource::fetch(unsigned worker, const CurrentBar& bar, SourceItem& item) {
    State& state = *state_;
    std::call_once(state.skippedTold, [&] {
        // The count kept in the settings spares a scan of every row when nothing was skipped.
        if (!state.skip || state.counts.skipped == 0) return;
        for (const SkippedEntry& entry : skippedEntries(state.shared))
            state.skip(entry.path, entry.reason);
    });
    Worker& own = state.workers.at(worker);
    if (own.next == own.items.size()) {
        own.items.clear();
        own.next = 0;
        const bool more = state.shapes    ? state.refillShapes(own, bar)
                          : state.indexed ? state.refillIndexed(own, bar)
                                          : state.refillRange(own);
        if (!more) return false;
    }
    SourceItem& next = own.items[own.next++];
    item.index = next.index;
    item.name = std::move(next.name);
    item.melody = std::move(next.melody);
    return true;
}

StoredCounts CollectionSource::counts() const {
    return state_->counts;
}

bool CollectionSource::indexed() const {
    return state_->indexed;
}

}  // namespace tindel::detail
