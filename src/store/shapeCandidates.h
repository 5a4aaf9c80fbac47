// The candidates of one local or occurrences query from a collection's shape postings
// (store/shapeIndex.h), handed to the ranking in increasing order of their bounds.
//
// First pass, shared by the workers, each on its own connection: every block's postings of the
// query's shapes give each melody with hits its bound (a melody without hits has the bound
// `most`). Then, for local, a seed: the N-th best score of the 2N melodies of least bound
// bounds the final N-th best from above (they are melodies of the collection), so only the
// melodies whose bound does not exceed it can rank or tie; they are handed out by increasing
// bound, and the run ends at the first whose bound exceeds the ranking's bar. Only the bounds
// below cap_ (one less than the bound of a melody without hits) are told apart; a seed (or a k)
// that reaches cap_ reads every row instead. For occurrences,
// a melody whose bound exceeds k has no passage within k, so no occurrence: the melodies within
// k are handed out, and the N first by path, which rank before every other melody without an
// occurrence. When those are over a quarter of the collection, reading every row in order costs
// less, and scanInstead() says so: the full scan is exact too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "ranking/ranking.h"
#include "sqlite/database.h"
#include "store/shapeIndex.h"

namespace tindel::detail {

class ShapeCandidates {
public:
    // Whether the postings can serve a ranking of queries under options in the collection open
    // on database: one query of 3 to 767 notes, local or occurrences (k below cap_), pruning, a
    // limit, a collection with the table of postings.
    static bool applies(std::span<const Sequence> queries, const RankOptions& options,
                        Database& database);

    // For the one query of a ranking under options, over a collection of `melodies` melodies;
    // passed (may be empty) is told once of the melodies never handed out.
    ShapeCandidates(Sequence query, const RankOptions& options, std::size_t melodies,
                    std::function<void(std::size_t)> passed);

    // Fills ids with the next melodies to rank (some may be gone since: the caller skips
    // those), and returns false once none that remains can be kept under bar (or scanInstead()
    // holds). The first calls bound the blocks, each through its caller's connection (its own
    // read transaction), and return once every block is bounded. Throws DatabaseError.
    bool next(Database& connection, const CurrentBar& bar, std::vector<std::int64_t>& ids);

    // After the first pass: rank every row instead.
    bool scanInstead() const { return scanInstead_; }

private:
    void boundBlocks(Database& connection);
    void order(Database& connection);

    std::vector<std::uint8_t> queryNotes_;
    ShapeQuery query_;
    RankOptions options_;
    std::size_t melodies_;
    std::function<void(std::size_t)> passed_;
    // The bounds told apart: below cap_, one less than the bound of a melody without hits (the
    // melodies at that one less are nearly every melody that shares a shape; a seed that
    // admits them reads every row instead).
    int cap_;

    std::mutex lock_;
    std::condition_variable ordered_;
    std::atomic<std::int64_t> nextBlock_{1};
    std::int64_t lastBlock_ = -1;  // read by the first caller
    unsigned bounding_ = 0;        // callers bounding a block
    std::vector<MelodyBound> found_;
    // Occurrences: the first N melodies by path, of each range of ids (a scan of every row: the
    // paths have no index of their order), the ranges shared out before the blocks.
    std::atomic<std::int64_t> nextRange_{0};
    std::int64_t lastId_ = 0;  // read by the first caller
    std::vector<std::pair<std::string, std::int64_t>> firstByPath_;
    std::exception_ptr failure_;
    std::atomic<bool> done_{false};  // the first pass is over (found_ ordered, or failure_)
    bool scanInstead_ = false;

    std::vector<std::int64_t> ids_;    // to hand out, in order
    std::vector<std::uint8_t> lower_;  // the bound of ids_[i]
    std::atomic<std::size_t> nextId_{0};
    std::atomic<bool> over_{false};
    std::atomic<std::size_t> handed_{0};
    std::once_flag toldPassed_;
};

}  // namespace tindel::detail
