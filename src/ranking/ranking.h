// Ranking over streams of items: collections read one item at a time, for tindel-rank. The
// measures, the score of one pair, extract and cdist over collections in memory are public, in
// the ranking section of tindel/tindel.h, and implemented here as well. The two streamed runs
// are exported from a shared tindel library too, so that the programs built beside it link it
// alone; this header is not installed, so users never see them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tindel/tindel.h>

#include "structures/cancel.h"

namespace tindel::detail {

// The order of two items whose scores tie, as compareRanked takes it: by name, then by index;
// negative when the first ranks before the second. (Inline: a ranking asks it per item.)
inline int compareTies(const std::string& nameA, std::size_t indexA, const std::string& nameB,
                       std::size_t indexB) {
    if (nameA != nameB) return nameA < nameB ? -1 : 1;
    return indexA < indexB ? -1 : indexA > indexB ? 1 : 0;
}

// A collection read item by item, so that only one item per thread is held at a time.
// - next: the name of the next item, or nothing at the end; called by one thread at a time,
//   in order, so it may walk folders as it goes.
// - load: reads the named item's melody into melody and returns true, or returns false to skip
//   it (the caller says why, for example in a warning); called from several threads at once.
// - done: called after each item, once it is scored or skipped (may be empty); called from
//   several threads at once.
struct ItemStream {
    std::function<std::optional<std::string>()> next;
    std::function<bool(const std::string& name, std::vector<std::uint8_t>& melody)> load;
    std::function<void()> done;
};

// For each query, the best options.limit items of the stream, best first (index counts every
// item that next gave, skipped ones included). An exception thrown by a callback stops the
// run and is rethrown here.
TINDEL_EXPORT std::vector<std::vector<Ranked>> rankStream(std::span<const Sequence> queries,
                                                          const ItemStream& items,
                                                          const RankOptions& options);

// Every item of a stream with its score against each query (scores[q] for queries[q]), in
// the order of index; for the full matrix of a many-to-many run. Holds every score.
struct ScoredItem {
    std::size_t index = 0;
    std::string name;
    std::vector<Score> scores;
};
TINDEL_EXPORT std::vector<ScoredItem> scoreStream(std::span<const Sequence> queries,
                                                  const ItemStream& items,
                                                  const RankOptions& options);

// extract and cdist (tindel/tindel.h) with a request to stop: once it is made, every thread
// stops after the pair it is scoring, and the call throws Cancelled.
std::vector<Ranked> extract(Sequence query, std::span<const Sequence> choices,
                            const RankOptions& options, const Cancel& cancel);
std::vector<Score> cdist(std::span<const Sequence> queries, std::span<const Sequence> choices,
                         Measure measure, int k, int workers, const Cancel& cancel);

// The same from prepared queries, stopped in the same way.
std::vector<Ranked> extract(const PreparedQuery& query, std::span<const Sequence> choices,
                            const RankOptions& options, const Cancel& cancel);
std::vector<Score> cdist(std::span<const PreparedQuery> queries,
                         std::span<const Sequence> choices, Measure measure, int k, int workers,
                         const Cancel& cancel);

// One item as a source hands it to a worker: its index (unique in the run), name and melody.
struct SourceItem {
    std::size_t index = 0;
    std::string name;
    std::vector<std::uint8_t> melody;
};

// The bar of query q while a ranking runs: the score an item must reach to be kept, or nothing
// while fewer than limit items are kept (or every item is kept).
using CurrentBar = std::function<std::optional<Score>(std::size_t query)>;

// Items that the workers fetch for themselves, for sources that read several items at once on
// each thread (a database read in ranges of rows).
// - fetch(worker, bar, item): fills item and returns true, or returns false once the source has
//   nothing more for any worker. worker (0 to workerCount(options.workers) - 1) tells the
//   threads apart, so that each may keep its own reader. A source that bounds the scores of its
//   items without reading their melodies may pass over those that bar shows cannot be kept.
//   Called from several threads at once.
// - done: called after each item fetched, once it is scored (may be empty).
struct ItemSource {
    std::function<bool(unsigned worker, const CurrentBar& bar, SourceItem& item)> fetch;
    std::function<void()> done;
};

// rankStream and scoreStream over a source.
std::vector<std::vector<Ranked>> rankSource(std::span<const Sequence> queries,
                                            const ItemSource& items, const RankOptions& options);
std::vector<ScoredItem> scoreSource(std::span<const Sequence> queries, const ItemSource& items,
                                    const RankOptions& options);

// For each query, the best options.limit of choices, best first, as rankStream ranks a stream
// (index is the position in choices), for collections in memory. names is empty, or holds one
// name per choice, which the results carry and which orders ties before the index, as the paths
// of a stream do. Reads the sequences only; throws std::invalid_argument for a sequence that is
// too long, or for names of another count than choices; stops as extract does on cancel.
std::vector<std::vector<Ranked>> rankChoices(std::span<const Sequence> queries,
                                             std::span<const Sequence> choices,
                                             std::span<const std::string> names,
                                             const RankOptions& options, const Cancel& cancel);

}  // namespace tindel::detail
