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

}  // namespace tindel::detail
