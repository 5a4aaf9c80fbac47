// The collections of a run, files, folders and databases mixed, as one source of items: the
// files read as an ItemStream reads them, each database in ranges of rows (or through its
// index) by every worker.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "files/collection.h"
#include "ranking/ranking.h"
#include "store/dbSource.h"

class MixedSource {
public:
    // What the run does with items: load reads a file's melody (false: skipped, as in
    // ItemStream), accept checks a stored melody (false: skipped), skip warns of an item the
    // walk or a database passed over, passed is told of melodies that an index passed over.
    struct Handlers {
        std::function<bool(const std::string& path, std::vector<std::uint8_t>& melody)> load;
        std::function<bool(const std::string& name, const std::vector<std::uint8_t>& melody)>
            accept;
        tindel::detail::SkipEntry skip;
        std::function<void(std::size_t count)> passed;
        std::function<void()> done;
    };

    // isDatabase[i] tells whether roots[i] is a database; those are opened here (throws
    // tindel::detail::CollectionError). The files and folders are walked keeping the extensions
    // of only, as CollectionWalk keeps them.
    MixedSource(const std::vector<std::string>& roots, const std::vector<bool>& isDatabase,
                const std::vector<std::string>& only, std::span<const tindel::Sequence> queries,
                const tindel::RankOptions& options, bool useIndex, Handlers handlers);
    ~MixedSource();

    // The source to rank; valid while this object lives.
    const tindel::detail::ItemSource& source() const { return source_; }
    // The melodies stored in the databases, as counted when they were opened: every one is
    // ranked, whether it is read or an index passes over it.
    std::size_t storedMelodies() const;
    // The files inside folders that the walks left out for their extensions.
    std::size_t leftOut() const;

private:
    struct Segment;
    bool fetch(unsigned worker, const tindel::detail::CurrentBar& bar, tindel::detail::SourceItem& item);

    Handlers handlers_;
    std::atomic<std::size_t> indices_{0};
    std::vector<std::unique_ptr<Segment>> segments_;
    std::vector<std::size_t> positions_;  // each worker's segment
    tindel::detail::ItemSource source_;
};
