// The class _Collection (tindel.Collection's base), _collect (under tindel.collect) and the
// rankings of a Collection.
#include "collectionBindings.h"

#include <pybind11/stl.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "arguments.h"
#include "bindings.h"
#include "interrupt.h"
#include "ranking/ranking.h"
#include "render/resultTable.h"
#include "store/dbSource.h"
#include "store/collectionBuild.h"
#include "store/schema.h"
#include "store/storedMelodies.h"
#include "text/printablePath.h"

namespace py = pybind11;

namespace tindel::python {

namespace {

using detail::Database;

// A path as the file system gives it (bytes that need not be UTF-8) as a Python str, as
// os.fsdecode makes it.
py::str pathText(const std::string& path) {
    // The decode call returns a new reference, so it is stolen: borrowing it would add a second
    // one and leak the string.
    return py::reinterpret_steal<py::str>(
        PyUnicode_DecodeFSDefaultAndSize(path.data(), static_cast<Py_ssize_t>(path.size())));
}

// The opposite of pathText: os.fsencode turns a str back into the file system's bytes, takes bytes
// as they are and asks other objects for their __fspath__. The name given is the argument the
// error message speaks of.
std::string pathOf(py::handle value, const char* name) {
    py::object path;
    try {
        path = py::module_::import("os").attr("fsencode")(value);
    } catch (const py::error_already_set&) {
        // Whatever Python error fsencode raised is replaced by this TypeError, so the caller sees
        // the argument's name instead of a message about fsencode.
        throw py::type_error(std::string(name) + " must be a str, bytes or os.PathLike path");
    }
    // The bytes are copied into the string undecoded, so a path that is not UTF-8 survives and can
    // be used after the GIL is released.
    return path.cast<std::string>();
}

// An open collection: its path, its connection and the ids of its melodies in order (the
// index of a melody is its position among them).
class Collection {
public:
    // The path is converted here, in the initializer list, because pathOf calls Python and the
    // body gives up the GIL. If opening throws, unlocked retakes the GIL on the way out, before
    // the exception is translated.
    explicit Collection(py::handle path) : path_(pathOf(path, "path")) {
        const py::gil_scoped_release unlocked;
        database_.emplace(detail::openForReading(path_));
        ids_ = detail::melodyIds(*database_);
    }

    const std::string& path() const { return path_; }
    std::size_t size() const { return ids_.size(); }

    // Runs the same query as position(), so while the database stays unchanged a name's place in
    // this list is the index position() finds for it.
    py::list names() {
        std::vector<std::string> paths;
        {
            // The GIL goes first and lock_ second, so a wait for lock_ does not hold up other
            // Python threads. On leaving the block lock_ is freed before the GIL is retaken; in
            // the other order a thread holding the GIL and waiting in position() would block this
            // one for good.
            const py::gil_scoped_release unlocked;
            const std::lock_guard<std::mutex> hold(lock_);
            detail::Statement rows(*database_,
                                   "SELECT path FROM melodies WHERE reason IS NULL ORDER BY id");
            while (rows.step()) paths.emplace_back(rows.text(0));
        }
        // Python objects need the GIL, so the rows were gathered as C++ strings and become a list
        // here, after the block has taken it back.
        py::list names;
        for (const std::string& each : paths) names.append(pathText(each));
        return names;
    }

    // The position of the melody named name, or nothing.
    std::optional<std::size_t> position(const std::string& name) {
        const std::lock_guard<std::mutex> hold(lock_);
        // The map is built by one pass over the table on the first call and reused afterwards, so
        // looking up many ranked names costs one query rather than one each.
        if (!positions_) {
            positions_.emplace();
            detail::Statement rows(*database_,
                                   "SELECT path FROM melodies WHERE reason IS NULL ORDER BY id");
            // i counts the rows in id order, so the third row gets index 2. If a name came twice,
            // emplace would keep its first index.
            for (std::size_t i = 0; rows.step(); ++i) positions_->emplace(rows.text(0), i);
        }
        const auto found = positions_->find(name);
        if (found == positions_->end()) return std::nullopt;
        return found->second;
    }

    // An int is taken as an index and a path-like key as a name. They fail differently, as Python
    // expects of sequences and mappings: IndexError for an index, KeyError for a name, TypeError
    // for other keys.
    py::bytes melody(py::handle key) {
        const std::lock_guard<std::mutex> hold(lock_);
        std::optional<detail::StoredMelody> melody;
        if (py::isinstance<py::int_>(key)) {
            long long index = key.cast<long long>();
            const auto count = static_cast<long long>(ids_.size());
            // Negative indices count from the end: with 5 melodies, -1 becomes 4, while -6 becomes
            // -1 and is refused by the next check.
            if (index < 0) index += count;
            // The type of this error matters: Python iterates over a class without __iter__ by
            // calling __getitem__ with 0, 1, 2 and so on until it meets an IndexError.
            if (index < 0 || index >= count) throw py::index_error("Collection index out of range");
            melody = detail::melodyById(*database_, ids_[static_cast<std::size_t>(index)]);
        } else if (py::isinstance<py::str>(key) || py::isinstance<py::bytes>(key) ||
                   py::hasattr(key, "__fspath__")) {
            const std::optional<std::int64_t> id =
                detail::melodyIdByPath(*database_, pathOf(key, "name"));
            // A name without an id and an id without a melody both leave melody empty, and both
            // end in the KeyError below.
            if (id) melody = detail::melodyById(*database_, *id);
            if (!melody) throw py::key_error(py::repr(key).cast<std::string>());
        } else {
            throw py::type_error("a Collection is indexed by an int or a name (str)");
        }
        // Reached empty by int keys alone, since a missing name has thrown above: the id was read
        // at opening but its melody can't be found now.
        if (!melody) throw py::index_error("the melody is no longer in the collection");
        return py::bytes(reinterpret_cast<const char*>(melody->notes.data()),
                         melody->notes.size());
    }

    // The melodies at positions start..end-1 (end clamped to the size). Call without the GIL.
    std::vector<detail::StoredMelody> melodiesIn(std::size_t start, std::size_t end) {
        // Clamping comes before the comparison, so a start at or past the size gives an empty
        // result, and ids_[start - 1] below stays within bounds.
        end = std::min(end, ids_.size());
        if (start >= end) return {};
        const std::lock_guard<std::mutex> hold(lock_);
        // The span is given as the id just before it and a count: for 3..5 that is ids_[2] and 2
        // melodies. The result can be shorter if the file has changed since opening, which
        // cdistFromCollection checks.
        return detail::melodiesAfter(*database_, start == 0 ? 0 : ids_[start - 1], end - start);
    }

    // Up to count melodies from position start on, as (name, melody) pairs.
    py::list batch(std::size_t start, std::size_t count) {
        std::vector<detail::StoredMelody> melodies;
        // With start past the last melody the list is empty; this test also keeps ids_.size() -
        // start from wrapping around.
        if (start < ids_.size() && count > 0) {
            const py::gil_scoped_release unlocked;
            // count is cut to what remains before it is added, so a huge count cannot overflow the
            // sum: with 10 melodies, start 8 and count 5 give the span 8..10.
            melodies = melodiesIn(start, start + std::min(count, ids_.size() - start));
        }
        py::list pairs;
        for (const detail::StoredMelody& each : melodies)
            pairs.append(py::make_tuple(
                pathText(each.path),
                py::bytes(reinterpret_cast<const char*>(each.notes.data()), each.notes.size())));
        return pairs;
    }

private:
    // The connection serves one call at a time: calls that release the GIL may overlap.
    std::mutex lock_;
    // Kept as file system bytes. rankCollection opens its own source from it instead of sharing
    // database_.
    std::string path_;
    // Optional so that the constructor can open it in its body, once the GIL is released.
    std::optional<Database> database_;
    // Set once, in the constructor, which is why size() reads it without lock_; indices and length
    // stay as they were at opening even if the file changes.
    std::vector<std::int64_t> ids_;
    // Empty until the first call of position(), which fills it while holding lock_.
    std::optional<std::unordered_map<std::string, std::size_t>> positions_;
};

py::dict collectInto(py::handle database, py::handle paths, py::handle track, py::handle channel,
                     py::handle highest, py::handle workers) {
    detail::BuildRequest request;
    request.database = pathOf(database, "db");
    // None leaves the roots empty.
    if (!paths.is_none()) {
        // A single path must be recognised before the loop below: a str is iterable too, and would
        // be taken as one path per character.
        if (py::isinstance<py::str>(paths) || py::isinstance<py::bytes>(paths) ||
            py::hasattr(paths, "__fspath__"))
            request.roots.push_back(pathOf(paths, "paths"));
        else
            for (const py::handle each : paths) request.roots.push_back(pathOf(each, "paths"));
    }
    // Without MIDI options an update keeps the choice the database was built with.
    const detail::MidiChoice choice = toMidiChoice(track, channel, highest);
    if (choice.track || choice.channel || choice.highest) request.midi = choice;
    request.workers = toWorkers(workers);
    detail::BuildCounts counts;
    {
        // From here on only C++ values are used, the Python arguments having been converted above.
        // counts is declared outside the block so that the dict can be filled from it once the GIL
        // is back.
        const py::gil_scoped_release unlocked;
        counts = detail::buildCollection(request, {});
    }
    py::dict result;
    result["added"] = counts.added;
    result["updated"] = counts.updated;
    result["removed"] = counts.removed;
    result["unchanged"] = counts.unchanged;
    result["skipped"] = counts.skipped;
    return result;
}

}  // namespace

namespace {

// The symbols of the queries times the stored melodies, 64 symbols each: enough to tell a call
// that needs stopping by Ctrl-C from one that does not.
double workOf(std::span<const Sequence> queries, std::size_t melodies) {
    // Summed as doubles, so large collections cannot overflow. One query of 10 symbols over 102
    // melodies gives 65280, within interruptible's smallWork of 65536, and runs on the calling
    // thread; 103 melodies give 65920 and get a thread of their own.
    double symbols = 0;
    for (const Sequence query : queries) symbols += static_cast<double>(query.size());
    return symbols * static_cast<double>(melodies) * 64;
}

// The best of each query over the whole database, read by the library's workers; Ctrl-C stops
// them between items.
std::vector<std::vector<Ranked>> rankCollection(const Collection& opened,
                                                std::span<const Sequence> queries,
                                                const RankOptions& options) {
    const std::string path = opened.path();
    return interruptible(workOf(queries, opened.size()), [&](const detail::Cancel& cancel) {
        std::atomic<std::size_t> indices{0};
        detail::CollectionSource source(path, queries, options, true, indices, {}, {});
        detail::ItemSource items;
        // A requested stop looks to rankSource like a source that has run out, so it needs no
        // cancel argument of its own.
        items.fetch = [&](unsigned worker, const detail::CurrentBar& bar, detail::SourceItem& item) {
            return !cancel.requested() && source.fetch(worker, bar, item);
        };
        std::vector<std::vector<Ranked>> best = detail::rankSource(queries, items, options);
        // After a stop, best covers just the items fetched before it; this check comes before the
        // return so that a partial ranking isn't passed on as a full one.
        detail::stopIfRequested(cancel);
        return best;
    });
}

}  // namespace

bool isCollection(py::handle value) {
    // isinstance also accepts instances of Python subclasses, such as a class derived from
    // _Collection.
    return py::isinstance<Collection>(value);
}

py::list extractFromCollection(Sequence query, py::handle collection, const RankOptions& options) {
    Collection& opened = collection.cast<Collection&>();
    const std::vector<Ranked> ranked =
        rankCollection(opened, std::span<const Sequence>(&query, 1), options).front();
    py::list best;
    for (const Ranked& each : ranked) {
        // The ranking knows a melody by its name, so the index is looked up afterwards; a name
        // that position() doesn't find gets None as its index.
        const std::optional<std::size_t> index = opened.position(each.name);
        best.append(py::make_tuple(index ? py::cast(*index) : py::none(),
                                   valueOf(each.score, options.measure),
                                   each.score.transposition, pathText(each.name)));
    }
    return best;
}

py::list rankFromCollection(std::span<const Sequence> queries, py::handle collection,
                            const RankOptions& options) {
    const std::vector<std::vector<Ranked>> ranked =
        rankCollection(collection.cast<Collection&>(), queries, options);
    py::list rows;
    // Rows are grouped by query, and each starts with q, because a query with no results adds no
    // row and counting rows would not tell whose they are.
    for (std::size_t q = 0; q < ranked.size(); ++q)
        for (const Ranked& each : ranked[q]) {
            const Score& score = each.score;
            rows.append(py::make_tuple(q, pathText(each.name), valueOf(score, options.measure),
                                       score.distance, score.transposition, score.end,
                                       score.occurrences, score.queryLength, score.itemLength,
                                       detail::hasClosest(score), score.start));
        }
    return rows;
}

py::list extractSpan(Sequence query, py::handle collection, std::size_t start, std::size_t end,
                     const RankOptions& options) {
    Collection& opened = collection.cast<Collection&>();
    std::vector<detail::StoredMelody> melodies;
    {
        const py::gil_scoped_release unlocked;
        // melodiesIn asks for the GIL to be released. The melodies are declared outside the block
        // because the views made below refer to their notes.
        melodies = opened.melodiesIn(start, end);
    }
    std::vector<Sequence> views;
    std::vector<std::string> names;
    double symbols = 0;
    for (detail::StoredMelody& each : melodies) {
        views.emplace_back(each.notes);
        // Only the path is moved out; the notes must stay in place, as views points at them until
        // the ranking is done.
        names.push_back(std::move(each.path));
        symbols += static_cast<double>(each.notes.size());
    }
    const std::vector<Ranked> ranked =
        interruptible(symbols * static_cast<double>(query.size()), [&](const detail::Cancel& cancel) {
            return detail::rankChoices(std::span<const Sequence>(&query, 1), views, names, options,
                                       cancel)
                .front();
        });
    py::list best;
    // each.index counts within the span, so start is added to get the position in the whole
    // collection: index 7 of a span starting at 100 is 107.
    for (const Ranked& each : ranked)
        best.append(py::make_tuple(start + each.index, valueOf(each.score, options.measure),
                                   each.score.transposition, pathText(each.name),
                                   each.score.itemLength));
    return best;
}

py::array cdistFromCollection(const std::vector<std::vector<std::uint8_t>>& queries,
                              py::handle collection, Measure measure, int k, int workers,
                              std::size_t start, std::size_t end) {
    Collection& opened = collection.cast<Collection&>();
    // end is clamped first and start to it, so end - start cannot wrap: with 10 melodies, start 12
    // and the default end both become 10 and the array has no columns.
    end = std::min(end, opened.size());
    start = std::min(start, end);
    const std::vector<Sequence> rows = viewsOf(queries);
    const std::size_t columns = end - start;
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(rows.size()),
                                         static_cast<py::ssize_t>(columns)};
    py::array_t<double> real;
    py::array_t<std::int32_t> whole;
    double* reals = nullptr;
    std::int32_t* wholes = nullptr;
    // One of the two arrays is allocated, doubles for the normalized measure and 32-bit integers
    // otherwise. This is done while the GIL is held; the computation then writes through the raw
    // pointer without it.
    if (measure == Measure::normalized) {
        real = py::array_t<double>(shape);
        reals = real.mutable_data();
    } else {
        whole = py::array_t<std::int32_t>(shape);
        wholes = whole.mutable_data();
    }
    // The melodies a block at a time, so that memory stays bounded; the queries prepared once
    // for every block.
    interruptible(workOf(rows, columns), [&](const detail::Cancel& cancel) {
        const std::vector<PreparedQuery> prepared(rows.begin(), rows.end());
        constexpr std::size_t block = 65536;
        for (std::size_t column = 0; column < columns;) {
            detail::stopIfRequested(cancel);
            // The last block takes what is left: 150000 columns are read as 65536, 65536 and
            // 18928.
            const std::size_t count = std::min(block, columns - column);
            const std::vector<detail::StoredMelody> melodies =
                opened.melodiesIn(start + column, start + column + count);
            // Fewer rows than the ids read at opening: the file changed under the Collection.
            if (melodies.size() != count)
                throw detail::CollectionError("the database '" +
                                              detail::printablePath(opened.path().c_str()) +
                                              "' changed while it was read; open it again");
            // The views refer to this block's melodies and end with them at the close of the loop
            // body, before the next block is read.
            std::vector<Sequence> views;
            for (const detail::StoredMelody& each : melodies) views.emplace_back(each.notes);
            const std::vector<Score> scores =
                detail::cdist(prepared, views, measure, k, workers, cancel);
            for (std::size_t q = 0; q < rows.size(); ++q)
                for (std::size_t c = 0; c < views.size(); ++c) {
                    const Score& score = scores[q * views.size() + c];
                    // scores is laid out by this block's width, the result by the full width. With
                    // 150000 columns, the second block, q = 1 and c = 2, score 65538 goes to cell
                    // 150000 + 65536 + 2 = 215538.
                    const std::size_t cell = q * columns + column + c;
                    if (reals != nullptr)
                        reals[cell] = scoreValue(score, measure);
                    else
                        wholes[cell] = measure == Measure::occurrences
                                           ? static_cast<std::int32_t>(score.occurrences)
                                           : score.distance;
                }
            column += count;
        }
        // interruptible stores the result in a std::optional, which cannot hold void, so the work
        // returns a value that is ignored.
        return true;
    });
    if (reals != nullptr) return real;
    return whole;
}

void bindCollection(py::module_& module) {
    // Registered as a subclass of ValueError, so a CollectionError thrown by the functions here
    // reaches Python as one and is also caught by except ValueError.
    py::register_exception<detail::CollectionError>(module, "CollectionError", PyExc_ValueError);
    module.attr("CollectionError").attr("__module__") = "tindel";
    module.attr("CollectionError").attr("__doc__") =
        "A database that is not a tindel collection, holds one of a newer schema, or cannot be "
        "read or written; its message names the file. A ValueError.";
    // dynamic_attr gives instances a __dict__, so Python code can set attributes on them.
    py::class_<Collection>(module, "_Collection", py::dynamic_attr())
        .def(py::init<py::handle>(), py::arg("path"))
        .def("__len__", &Collection::size)
        .def_property_readonly("path", [](const Collection& c) { return pathText(c.path()); })
        .def_property_readonly("names", &Collection::names)
        .def("__getitem__", &Collection::melody, py::arg("key"))
        .def("_batch", &Collection::batch, py::arg("start"), py::arg("count"));
    // No argument has a default, so the Python caller passes each one, with None for paths when
    // there are none to add.
    module.def("_collect", &collectInto, py::arg("db"), py::arg("paths"), py::arg("track"),
               py::arg("channel"), py::arg("highest"), py::arg("workers"),
               R"(_collect(db, paths, track, channel, highest, workers)
--

Builds or updates the database db as tindel-collect does (under tindel.collect).)");
}

}  // namespace tindel::python
