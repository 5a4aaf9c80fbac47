// A collection's database as a source of items for the ranking: read in ranges of row ids on
// every thread, or, for one query under the global or normalized measure, through the
// candidate index of per-melody summaries, which passes over the melodies whose bounds show
// that they cannot be kept, without reading their notes.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "ranking/ranking.h"
#include "store/storedMelodies.h"

namespace tindel::detail {

class CollectionSource {
public:
    // Called, from any thread, for each item that the collection passed over when it was
    // built (its path and reason), once per source.
    using Skip = std::function<void(const std::string& path, const std::string& reason)>;
    // Called, from any thread, with a number of melodies that the index passed over.
    using Passed = std::function<void(std::size_t count)>;

    // Opens the collection at path (throws CollectionError) for a ranking of queries under
    // options. With useIndex, one query, global or normalized, pruning and a limit, the items
    // come through the index. indices numbers the items (shared by every source of a run).
    CollectionSource(const std::string& path, std::span<const Sequence> queries,
                     const RankOptions& options, bool useIndex, std::atomic<std::size_t>& indices,
                     Skip skip, Passed passed);
    ~CollectionSource();
    CollectionSource(const CollectionSource&) = delete;
    CollectionSource& operator=(const CollectionSource&) = delete;

    // As ItemSource::fetch, for worker numbers below workerCount(options.workers). Throws
    // DatabaseError when the file cannot be read.
    bool fetch(unsigned worker, const CurrentBar& bar, SourceItem& item);

    // The melodies and the skipped items stored, as counted when it was opened.
    StoredCounts counts() const;
    // Whether the items come through the index.
    bool indexed() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tindel::detail
