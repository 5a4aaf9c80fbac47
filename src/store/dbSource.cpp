#include "store/dbSource.h"

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "store/schema.h"
#include "store/summary.h"
#include "text/printablePath.h"

namespace tindel::detail {

namespace {

// Row ids per range of a full scan, and summaries a worker takes from the index at a time.
constexpr std::int64_t rangeSize = 512;
constexpr std::size_t summariesPerTake = 64;

// A worker's own connection and the items it has read but not handed out yet.
struct Worker {
    std::optional<Database> database;
    std::optional<Statement> range;
    std::vector<SourceItem> items;
    std::size_t next = 0;
};

struct Summary {
    std::int64_t length = 0;
    std::int64_t id = 0;
    std::vector<std::uint8_t> histogram;
};

// One side of the index's walk away from the query's length: longer items (up) or shorter.
struct Side {
    std::optional<Statement> rows;
    std::optional<Summary> peeked;
    bool open = true;
};

}  // namespace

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

    // The index walk, under lock, for one query.
    bool indexed = false;
    Measure measure = Measure::global;
    QueryHistogram query;
    std::mutex lock;
    Side up, down;

    State(const std::string& path, std::atomic<std::size_t>& indices)
        : path(path), shared(openForReading(path)), indices(indices) {}

    Database& connection(Worker& worker) {
        if (!worker.database) worker.database.emplace(openForReading(path));
        return *worker.database;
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

    // Up to summariesPerTake summaries nearest in length first, each side closed once its
    // next length alone shows that nothing beyond can be kept.
    std::vector<Summary> take(const CurrentBar& bar) {
        const std::lock_guard<std::mutex> hold(lock);
        const std::optional<Score> current = bar(0);
        std::vector<Summary> taken;
        while (taken.size() < summariesPerTake) {
            Side* side = nullptr;
            for (Side* each : {&up, &down})
                if (each->peeked && (side == nullptr || distanceTo(*each) < distanceTo(*side)))
                    side = each;
            if (side == nullptr) break;
            const std::size_t n = static_cast<std::size_t>(side->peeked->length);
            if (current && !mayReach(static_cast<long long>(distanceTo(*side)), query.length, n,
                                     *current, measure)) {
                side->open = false;
                side->peeked.reset();
                continue;
            }
            taken.push_back(std::move(*side->peeked));
            advance(*side);
        }
        return taken;
    }

    // Fills worker.items from the index; false once the walk is over.
    bool refillIndexed(Worker& worker, const CurrentBar& bar) {
        for (;;) {
            const std::vector<Summary> taken = take(bar);
            if (taken.empty()) return false;
            std::size_t passedOver = 0;
            for (const Summary& summary : taken) {
                const std::size_t n = static_cast<std::size_t>(summary.length);
                const std::optional<Score> current = bar(0);
                if (current && !mayReach(distanceLowerBound(query, n, summary.histogram),
                                         query.length, n, *current, measure)) {
                    ++passedOver;
                    continue;
                }
                std::optional<StoredMelody> melody = melodyById(connection(worker), summary.id);
                if (!melody) {
                    // Removed since the walk began.
                    ++passedOver;
                    continue;
                }
                worker.items.push_back({indices++, std::move(melody->path),
                                        std::move(melody->notes)});
            }
            if (passedOver > 0 && passed) passed(passedOver);
            if (!worker.items.empty()) return true;
        }
    }

    // Fills worker.items with the next range of rows; false once every range is taken.
    bool refillRange(Worker& worker) {
        Database& database = connection(worker);
        if (!worker.range)
            worker.range.emplace(database,
                                 "SELECT m.path, n.notes FROM melodies m "
                                 "JOIN notes n ON n.id = m.id "
                                 "WHERE m.id >= ? AND m.id < ? AND m.reason IS NULL "
                                 "ORDER BY m.id");
        for (;;) {
            const std::int64_t start = nextStart.fetch_add(rangeSize);
            if (start > lastId) return false;
            Statement& rows = *worker.range;
            rows.bind(1, start).bind(2, start + rangeSize);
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
        state.indexed = useIndex && options.prune && options.limit > 0 && queries.size() == 1 &&
                        (options.measure == Measure::global ||
                         options.measure == Measure::normalized);
        if (state.indexed) {
            state.measure = options.measure;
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
        if (!state.skip) return;
        for (const SkippedEntry& entry : skippedEntries(state.shared))
            state.skip(entry.path, entry.reason);
    });
    Worker& own = state.workers.at(worker);
    if (own.next == own.items.size()) {
        own.items.clear();
        own.next = 0;
        const bool more = state.indexed ? state.refillIndexed(own, bar) : state.refillRange(own);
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
