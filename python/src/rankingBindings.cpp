// Ranking a collection against a query, and the matrix of every query against every choice, by
// the ranking library that tindel-rank runs, on as many threads as asked, without the GIL.
#include <pybind11/numpy.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <numeric>
#include <span>

#include "arguments.h"
#include "bindings.h"
#include "collectionBindings.h"
#include "interrupt.h"
#include "ranking/ranking.h"
#include "render/resultTable.h"
#include "structures/sequenceLength.h"

namespace py = pybind11;

namespace tindel::python {

// A score as Python sees it: the distance (global, local), the normalized distance as a float,
// or the number of occurrences.
py::object valueOf(const Score& score, Measure measure) {
    switch (measure) {
        case Measure::normalized: return py::float_(scoreValue(score, measure));
        case Measure::occurrences: return py::int_(score.occurrences);
        case Measure::global:
        case Measure::local: break;
    }
    return py::int_(score.distance);
}

namespace {

// The cutoff of score_cutoff: None, or an int or float (not a bool) that is not NaN.
std::optional<double> toCutoff(py::handle value) {
    if (value.is_none()) return std::nullopt;
    if (PyBool_Check(value.ptr()) || !(PyLong_Check(value.ptr()) || PyFloat_Check(value.ptr())))
        throw py::type_error(std::string("score_cutoff: expected an int, a float or None, got ") +
                             Py_TYPE(value.ptr())->tp_name);
    const double cutoff = value.cast<double>();
    if (cutoff != cutoff) throw py::value_error("score_cutoff: is NaN");
    return cutoff;
}

// The symbols of all the sequences, as a double (for the size of a call's work).
double cellsOf(std::span<const Sequence> sequences) {
    double symbols = 0;
    for (const Sequence sequence : sequences) symbols += static_cast<double>(sequence.size());
    return symbols;
}

// The options of extract and rank: limit (a positive int, or None for every item), measure,
// workers and k.
RankOptions toRankOptions(py::handle limit, py::handle measure, py::handle workers,
                          py::handle k) {
    RankOptions options;
    options.measure = toMeasure(measure);
    options.k = toK(k, options.measure);
    // The library keeps every item for a limit of 0; Python says None.
    options.limit =
        static_cast<std::size_t>(toOptionalInteger(limit, "limit", 1, LLONG_MAX).value_or(0));
    options.workers = toWorkers(workers);
    return options;
}

py::list extractOf(py::handle query, py::handle choices, py::handle limit, py::handle measure,
                   py::handle workers, py::handle k, py::handle scoreCutoff) {
    const std::vector<std::uint8_t> melody = toSequence(query, "query");
    RankOptions options = toRankOptions(limit, measure, workers, k);
    options.cutoff = toCutoff(scoreCutoff);
    if (isCollection(choices)) return extractFromCollection(melody, choices, options);
    const std::vector<std::vector<std::uint8_t>> items = toSequences(choices, "choices");
    const std::vector<Sequence> views = viewsOf(items);
    detail::checkLength("extract", "query", melody);
    const std::vector<Ranked> ranked =
        interruptible(cellsOf(std::span<const Sequence>(views)) * static_cast<double>(melody.size()),
                      [&](const detail::Cancel& cancel) {
                          return detail::extract(PreparedQuery(melody), views, options, cancel);
                      });
    py::list best;
    for (const Ranked& each : ranked)
        best.append(py::make_tuple(each.index, valueOf(each.score, options.measure),
                                   each.score.transposition));
    return best;
}

// The entries of extract (index, score, transposition) for choices of the given lengths against
// a query of queryLength symbols, in the order of the library's rankings, the best `limit` of
// them (all for None): how the rankings of parts of a collection merge into that of the whole.
py::list mergeRanked(const py::list& given, const py::list& sizes, std::size_t queryLength,
                     py::handle measure, py::handle limit) {
    const Measure chosen = toMeasure(measure);
    const std::size_t most = static_cast<std::size_t>(
        toOptionalInteger(limit, "limit", 1, LLONG_MAX).value_or(LLONG_MAX));
    if (given.size() != sizes.size()) throw py::value_error("lengths: one per entry");
    std::vector<Ranked> ranked(given.size());
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        const py::tuple entry = given[i].cast<py::tuple>();
        Score& score = ranked[i].score;
        score.queryLength = queryLength;
        score.itemLength = sizes[i].cast<std::size_t>();
        score.transposition = entry[2].cast<int>();
        if (chosen == Measure::occurrences) {
            score.occurrences = entry[1].cast<std::size_t>();
        } else if (chosen == Measure::normalized) {
            // The float of distance / length gives the distance back exactly (length < 2**52).
            const double length = static_cast<double>(queryLength + score.itemLength);
            score.distance = static_cast<int>(std::llround(entry[1].cast<double>() * length));
        } else {
            score.distance = entry[1].cast<int>();
        }
        ranked[i].index = entry[0].cast<std::size_t>();
    }
    std::vector<std::size_t> order(ranked.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return compareRanked(ranked[a], ranked[b], chosen) < 0;
    });
    py::list merged;
    for (std::size_t i = 0; i < order.size() && i < most; ++i) merged.append(given[order[i]]);
    return merged;
}

// The length check of cdist's queries, each named by its place among all of them, before any is
// prepared.
void checkQueries(const std::vector<std::vector<std::uint8_t>>& queries) {
    for (std::size_t q = 0; q < queries.size(); ++q)
        detail::checkLength("cdist", "queries[" + std::to_string(q) + "]", queries[q]);
}

// The library's cdist holds a Score (40 bytes) per cell until it returns; taking the queries
// a slice at a time bounds those to about 40 MB beside the matrix, whatever its size.
constexpr std::size_t cellsPerSlice = std::size_t{1} << 20;

// Fills the row-major matrix cells with value(score) of every query against every choice; Ctrl-C
// stops it (the matrix is then dropped unseen). Returns true. Each query is prepared once, with
// its slice, so that the prepared queries held stay bounded too.
template <typename Cell, typename Value>
bool fillScores(Cell* cells, std::span<const Sequence> queries, std::span<const Sequence> choices,
                Measure measure, int k, int workers, Value value, const detail::Cancel& cancel) {
    const std::size_t rows =
        std::max<std::size_t>(1, cellsPerSlice / std::max<std::size_t>(1, choices.size()));
    for (std::size_t first = 0; first < queries.size(); first += rows) {
        const std::span<const Sequence> slice =
            queries.subspan(first, std::min(rows, queries.size() - first));
        const std::vector<PreparedQuery> prepared(slice.begin(), slice.end());
        const std::vector<Score> scores =
            detail::cdist(prepared, choices, measure, k, workers, cancel);
        Cell* cell = cells + first * choices.size();
        for (const Score& score : scores) *cell++ = value(score);
    }
    return true;
}

py::array cdistOf(py::handle queries, py::handle choices, py::handle measure, py::handle workers,
                  py::handle k) {
    const std::vector<std::vector<std::uint8_t>> rows = toSequences(queries, "queries");
    const Measure chosen = toMeasure(measure);
    const int limit = toK(k, chosen);
    const int threads = toWorkers(workers);
    checkQueries(rows);
    if (isCollection(choices)) return cdistFromCollection(rows, choices, chosen, limit, threads);
    const std::vector<std::vector<std::uint8_t>> columns = toSequences(choices, "choices");
    const std::vector<Sequence> rowViews = viewsOf(rows), columnViews = viewsOf(columns);
    const std::vector<py::ssize_t> shape{static_cast<py::ssize_t>(rows.size()),
                                         static_cast<py::ssize_t>(columns.size())};
    const double work = cellsOf(rowViews) * cellsOf(columnViews);
    // The matrix is not yet seen by any Python code, so it is filled without the GIL.
    if (chosen == Measure::normalized) {
        py::array_t<double> matrix(shape);
        double* cells = matrix.mutable_data();
        interruptible(work, [&](const detail::Cancel& cancel) {
            return fillScores(
                cells, rowViews, columnViews, chosen, limit, threads,
                [chosen](const Score& score) { return scoreValue(score, chosen); }, cancel);
        });
        return matrix;
    }
    py::array_t<std::int32_t> matrix(shape);
    std::int32_t* cells = matrix.mutable_data();
    interruptible(work, [&](const detail::Cancel& cancel) {
        return fillScores(
            cells, rowViews, columnViews, chosen, limit, threads,
            [chosen](const Score& score) {
                return chosen == Measure::occurrences ? static_cast<std::int32_t>(score.occurrences)
                                                      : score.distance;
            },
            cancel);
    });
    return matrix;
}

// The choices of _rank packed as one bytes object, choice i being data[offsets[i]:offsets[i+1]],
// viewed in place: a packed collection crosses to a Dask worker as two buffers, and is ranked
// without a copy of each choice.
std::vector<Sequence> packedViews(py::handle data, py::handle offsets) {
    if (!PyBytes_Check(data.ptr())) throw py::type_error("data: expected bytes");
    const auto bounds =
        py::array_t<std::int64_t, py::array::c_style | py::array::forcecast>::ensure(offsets);
    if (!bounds || bounds.ndim() != 1 || bounds.size() < 1)
        throw py::type_error("offsets: expected a one-dimensional array of ints");
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(data.ptr()));
    const auto size = static_cast<std::int64_t>(PyBytes_GET_SIZE(data.ptr()));
    const std::int64_t* at = bounds.data();
    if (at[0] != 0 || at[bounds.size() - 1] != size)
        throw py::value_error("offsets: expected 0 first and len(data) last");
    std::vector<Sequence> views;
    views.reserve(static_cast<std::size_t>(bounds.size() - 1));
    for (py::ssize_t i = 0; i + 1 < bounds.size(); ++i) {
        if (at[i + 1] < at[i]) throw py::value_error("offsets: expected no decrease");
        views.emplace_back(bytes + at[i], static_cast<std::size_t>(at[i + 1] - at[i]));
    }
    return views;
}

// extract and cdist over positions start..end-1 of a Collection on one thread: the tasks of
// tindel.dask, whose C++ code reads its span of the database.
py::list extractSpanOf(py::handle query, py::handle collection, std::size_t start,
                       std::size_t end, py::handle limit, py::handle measure, py::handle k) {
    if (!isCollection(collection)) throw py::type_error("collection: expected a tindel.Collection");
    const std::vector<std::uint8_t> melody = toSequence(query, "query");
    return extractSpan(melody, collection, start, end,
                       toRankOptions(limit, measure, py::int_(1), k));
}

py::array cdistSpanOf(py::handle queries, py::handle collection, std::size_t start,
                      std::size_t end, py::handle measure, py::handle k) {
    if (!isCollection(collection)) throw py::type_error("collection: expected a tindel.Collection");
    const Measure chosen = toMeasure(measure);
    const std::vector<std::vector<std::uint8_t>> rows = toSequences(queries, "queries");
    checkQueries(rows);
    return cdistFromCollection(rows, collection, chosen, toK(k, chosen), 1, start, end);
}

// The rows of the best `limit` packed choices for each query, query by query, best first:
// (query, item, value, distance, transposition, end, occurrences, query_length, item_length,
// closest, start), query and item as indices (item the stored path for a Collection); value is
// the score under the measure, closest whether distance, transposition and end describe a
// passage (all but occurrences without one).
py::list rankOf(py::handle queries, py::handle data, py::handle offsets, py::handle names,
                py::handle limit, py::handle measure, py::handle workers, py::handle k) {
    const std::vector<std::vector<std::uint8_t>> melodies = toSequences(queries, "queries");
    const RankOptions options = toRankOptions(limit, measure, workers, k);
    const std::vector<Sequence> views = viewsOf(melodies);
    if (isCollection(data)) return rankFromCollection(views, data, options);
    const std::vector<Sequence> choices = packedViews(data, offsets);
    std::vector<std::string> labels;
    if (!names.is_none()) {
        for (const py::handle name : names) labels.push_back(name.cast<std::string>());
        if (labels.size() != choices.size())
            throw py::value_error("names: expected one per choice");
    }
    const std::vector<std::vector<Ranked>> ranked =
        interruptible(cellsOf(std::span<const Sequence>(views)) * cellsOf(choices),
                      [&](const detail::Cancel& cancel) {
                          return detail::rankChoices(views, choices, labels, options, cancel);
                      });
    py::list rows;
    for (std::size_t q = 0; q < ranked.size(); ++q)
        for (const Ranked& each : ranked[q]) {
            const Score& score = each.score;
            rows.append(py::make_tuple(q, each.index, valueOf(score, options.measure),
                                       score.distance, score.transposition, score.end,
                                       score.occurrences, score.queryLength, score.itemLength,
                                       detail::hasClosest(score), score.start));
        }
    return rows;
}

}  // namespace

void bindRanking(py::module_& module) {
    module.def("extract", &extractOf, py::arg("query"), py::arg("choices"), py::kw_only(),
               py::arg("limit") = 10, py::arg("measure") = "global", py::arg("workers") = -1,
               py::arg("k") = py::none(), py::arg("score_cutoff") = py::none(),
               R"(extract(query, choices, *, limit=10, measure='global', workers=-1, k=None,
score_cutoff=None)
--

The best `limit` choices for query, best first, as a list of (index, score, transposition):
index is the position of the choice in choices, score its value under the measure, and
transposition the t of query + t that reaches it. Ties go to the lower index. The same ranking
as tindel-rank's, which prunes choices that cannot enter the list. With a tindel.Collection as
choices, its melodies are read from its database (through its index where it has one) and each
tuple is (index, score, transposition, name), ties going to the lower name.

query: a sequence (bytes, bytearray, memoryview, a numpy integer array or a sequence of ints
    0..255).
choices: an iterable of such sequences (a list, a tuple, the rows of a 2-D uint8 array...).
limit: how many to return, or None for every choice.
measure: 'global' (the default): d_ID^t, an int, smallest first;
    'normalized': d_ID^t / (len(query) + len(choice)), a float, smallest first;
    'local': the least indel distance of query + t to a passage of the choice, smallest first;
    'occurrences': the number of end positions of the choice within distance k of some
    query + t, an int, most first.
workers: threads to use, -1 for every core.
k: for measure='occurrences' only, the largest distance that counts, an int (below 0 no
    passage is that close, and every choice counts 0, as search finds nothing).
score_cutoff: keep only choices whose score is at most this (at least, for 'occurrences');
    None keeps every one.)");

    module.def("_merge_ranked", &mergeRanked, py::arg("entries"), py::arg("lengths"),
               py::arg("query_length"), py::arg("measure"), py::arg("limit"),
               R"(_merge_ranked(entries, lengths, query_length, measure, limit)
--

The entries (index, score, transposition) of extract for choices of the given lengths against a
query of query_length symbols, in the order of the library's rankings, the best limit of them
(None: all): the rankings of parts of a collection merged into the ranking of the whole.)");

    module.def("cdist", &cdistOf, py::arg("queries"), py::arg("choices"),
               py::kw_only(), py::arg("measure") = "global", py::arg("workers") = -1,
               py::arg("k") = py::none(),
               R"(cdist(queries, choices, *, measure='global', workers=-1, k=None)
--

The score of every query against every choice as a numpy matrix of len(queries) rows and
len(choices) columns: numpy.int32 for the measures 'global', 'local' and 'occurrences',
numpy.float64 for 'normalized'. The measures, workers and k are those of extract.

queries, choices: iterables of sequences, as choices of extract; choices may be a
    tindel.Collection, whose melodies are read from its database a block at a time.)");

    module.def("_extract_span", &extractSpanOf, py::arg("query"), py::arg("collection"),
               py::arg("start"), py::arg("end"), py::arg("limit"), py::arg("measure"),
               py::arg("k"),
               R"(_extract_span(query, collection, start, end, limit, measure, k)
--

extract over the melodies at positions start..end-1 of a tindel.Collection, on one thread, read
from its database in C++: (position, score, transposition, name, length) tuples, ties going to
the lower name. For tindel.dask's tasks.)");

    module.def("_cdist_span", &cdistSpanOf, py::arg("queries"), py::arg("collection"),
               py::arg("start"), py::arg("end"), py::arg("measure"), py::arg("k"),
               R"(_cdist_span(queries, collection, start, end, measure, k)
--

cdist of queries against the melodies at positions start..end-1 of a tindel.Collection, on one
thread, read from its database in C++ a block at a time. For tindel.dask's tasks.)");

    module.def("_rank", &rankOf, py::arg("queries"), py::arg("data"), py::arg("offsets"),
               py::arg("names"), py::arg("limit"), py::arg("measure"), py::arg("workers"),
               py::arg("k"),
               R"(_rank(queries, data, offsets, names, limit, measure, workers, k)
--

The best `limit` choices for each query as rows (query, item, value, distance, transposition,
end, occurrences, query_length, item_length, closest, start), for tindel.rank: the choices packed as
data (bytes) cut at offsets (len(choices) + 1 ints), names None or one str per choice (which
orders ties before the index). With a tindel.Collection as data (offsets and names None), its
database is read in C++ and each row's item is the stored path instead of an index.)");
}

}  // namespace tindel::python
