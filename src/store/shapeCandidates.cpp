#include "store/shapeCandidates.h"

#include <algorithm>
#include <cmath>

#include "store/storedMelodies.h"

namespace tindel::detail {

namespace {

// Ids a worker takes from the ordered list at a time.
constexpr std::size_t idsPerTake = 16;
// The ranges of ids whose first N by path the callers read, for occurrences.
constexpr std::int64_t pathRanges = 64;
// The longest query whose bounds fit a byte.
constexpr std::size_t longestQuery = 767;

}  // namespace

bool ShapeCandidates::applies(std::span<const Sequence> queries, const RankOptions& options,
                              Database& database) {
    if (queries.size() != 1 || !options.prune || options.limit == 0) return false;
    const std::size_t m = queries.front().size();
    if (m < 3 || m > longestQuery) return false;
    if (options.measure == Measure::occurrences) {
        // A k that the bounds told apart cannot exclude leaves the index nothing to rule out
        // (see cap_).
        const auto most = static_cast<long long>((m - 2 + 2) / 3);
        if (options.k >= std::max(1LL, most - 1)) return false;
    } else if (options.measure != Measure::local) {
        return false;
    }
    return database.integer("PRAGMA user_version") >= 2 &&
           database.integer("SELECT count(*) FROM sqlite_master WHERE name = 'shapes'") == 1;
}

ShapeCandidates::ShapeCandidates(Sequence query, const RankOptions& options, std::size_t melodies,
                                 std::function<void(std::size_t)> passed)
    : queryNotes_(query.begin(), query.end()),
      query_(prepareShapeQuery(query)),
      options_(options),
      melodies_(melodies),
      passed_(std::move(passed)),
      cap_(std::max(1, query_.most - 1)) {}

void ShapeCandidates::boundBlocks(Database& connection) {
    std::unique_lock<std::mutex> hold(lock_);
    if (done_) return;
    if (lastBlock_ < 0) {
        lastBlock_ = connection.integer("SELECT coalesce(max(block), 0) FROM shapes");
        lastId_ = connection.integer("SELECT coalesce(max(id), 0) FROM melodies");
    }
    ++bounding_;
    hold.unlock();
    std::vector<MelodyBound> mine;
    std::exception_ptr failure;
    try {
        if (options_.measure == Measure::occurrences) {
            const std::int64_t size = lastId_ / pathRanges + 1;
            Statement rows(connection,
                           "SELECT path, id FROM melodies WHERE id >= ? AND id < ? AND "
                           "reason IS NULL ORDER BY path LIMIT ?");
            for (std::int64_t range = nextRange_++; range < pathRanges; range = nextRange_++) {
                std::vector<std::pair<std::string, std::int64_t>> first;
                rows.bind(1, range * size).bind(2, (range + 1) * size);
                rows.bind(3, static_cast<std::int64_t>(options_.limit));
                while (rows.step()) first.emplace_back(rows.text(0), rows.integer(1));
                rows.reset();
                const std::lock_guard<std::mutex> stored(lock_);
                firstByPath_.insert(firstByPath_.end(), first.begin(), first.end());
            }
        }
        Statement postings(connection, "SELECT postings FROM shapes WHERE block = ? AND shape = ?");
        BoundScratch scratch;
        for (std::int64_t block = nextBlock_++; block <= lastBlock_; block = nextBlock_++) {
            scratch.entries.clear();
            for (std::size_t k = 0; k < query_.keys.size(); ++k) {
                postings.bind(1, block).bind(2, static_cast<std::int64_t>(query_.keys[k]));
                if (postings.step())
                    decodePostings(static_cast<std::uint32_t>(k), postings.blob(0), scratch.entries);
                postings.reset();
            }
            const std::vector<MelodyBound> bounds = entryBounds(query_, scratch, cap_);
            mine.insert(mine.end(), bounds.begin(), bounds.end());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    hold.lock();
    if (failure && !failure_) failure_ = failure;
    found_.insert(found_.end(), mine.begin(), mine.end());
    if (--bounding_ == 0 && !done_) {
        // Every block is taken, and every block taken is bounded.
        if (!failure_) {
            try {
                order(connection);
            } catch (...) {
                failure_ = std::current_exception();
            }
        }
        done_ = true;
        ordered_.notify_all();
    }
    ordered_.wait(hold, [&] { return done_.load(); });
    if (failure_) std::rethrow_exception(failure_);
}

void ShapeCandidates::order(Database& connection) {
    // The melodies by bound, each bound's ids sorted once it is reached, without the ids of a
    // lower bound (a melody in several blocks, with postings of earlier versions, keeps its
    // least): only the few lowest bounds are ever sorted.
    const auto buckets = static_cast<std::size_t>(cap_);
    std::vector<std::vector<std::int64_t>> byBound(buckets);
    for (const MelodyBound& each : found_)
        byBound[static_cast<std::size_t>(each.lower)].push_back(each.id);
    found_ = {};
    std::vector<std::int64_t> seen;  // the ids of the bounds settled, sorted
    std::size_t settled = 0;
    const auto settle = [&](std::size_t bound) {
        for (; settled <= bound && settled < buckets; ++settled) {
            std::vector<std::int64_t>& ids = byBound[settled];
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            std::erase_if(ids, [&](std::int64_t id) {
                return std::binary_search(seen.begin(), seen.end(), id);
            });
            const auto middle = static_cast<long>(seen.size());
            seen.insert(seen.end(), ids.begin(), ids.end());
            std::inplace_merge(seen.begin(), seen.begin() + middle, seen.end());
        }
    };

    // The largest bound that a melody may have and still rank.
    int admitted = 0;
    if (options_.measure == Measure::occurrences) {
        admitted = options_.k;
    } else {
        // The seed: the N-th best distance among the 2N melodies of least bound.
        std::vector<int> scored;
        for (std::size_t bound = 0; bound < buckets && scored.size() < 2 * options_.limit;
             ++bound) {
            settle(bound);
            for (std::size_t i = 0; i < byBound[bound].size() && scored.size() < 2 * options_.limit;
                 ++i)
                if (const std::optional<StoredMelody> melody =
                        melodyById(connection, byBound[bound][i]))
                    scored.push_back(score(queryNotes_, melody->notes, Measure::local,
                                           options_.k, true).distance);
        }
        if (scored.size() < options_.limit) {
            scanInstead_ = true;
            return;
        }
        std::nth_element(scored.begin(), scored.begin() + (options_.limit - 1), scored.end());
        admitted = scored[options_.limit - 1];
        if (options_.cutoff)
            admitted = static_cast<int>(std::min<double>(admitted, std::floor(*options_.cutoff)));
    }
    if (admitted >= cap_) {
        scanInstead_ = true;
        return;
    }
    for (int bound = 0; bound <= admitted; ++bound) {
        const auto at = static_cast<std::size_t>(bound);
        // Over a quarter of the collection (counting repeats): the scan, before any sort.
        if ((ids_.size() + byBound[at].size()) * 4 > melodies_) {
            scanInstead_ = true;
            ids_ = {};
            lower_ = {};
            return;
        }
        settle(at);
        ids_.insert(ids_.end(), byBound[at].begin(), byBound[at].end());
        lower_.insert(lower_.end(), byBound[at].size(), static_cast<std::uint8_t>(bound));
    }
    if (options_.measure == Measure::occurrences) {
        // The first N by path: no melody without an occurrence ranks before them.
        std::vector<std::int64_t> within = ids_;
        std::sort(within.begin(), within.end());
        std::sort(firstByPath_.begin(), firstByPath_.end());
        firstByPath_.resize(std::min(firstByPath_.size(), options_.limit));
        for (const auto& [path, id] : firstByPath_) {
            if (!std::binary_search(within.begin(), within.end(), id)) {
                ids_.push_back(id);
                lower_.push_back(0);
            }
        }
    }
    if (ids_.size() * 4 > melodies_) {
        scanInstead_ = true;
        ids_ = {};
        lower_ = {};
    }
}

bool ShapeCandidates::next(Database& connection, const CurrentBar& bar,
                           std::vector<std::int64_t>& ids) {
    ids.clear();
    if (!done_) boundBlocks(connection);
    if (failure_) std::rethrow_exception(failure_);
    if (scanInstead_) return false;
    const auto finish = [&] {
        over_ = true;
        std::call_once(toldPassed_, [&] {
            const std::size_t handed = handed_;
            if (passed_ && melodies_ > handed) passed_(melodies_ - handed);
        });
    };
    while (!over_) {
        const std::size_t first = nextId_.fetch_add(idsPerTake);
        if (first >= ids_.size()) {
            finish();
            break;
        }
        const std::size_t last = std::min(ids_.size(), first + idsPerTake);
        for (std::size_t i = first; i < last; ++i) {
            if (options_.measure == Measure::local) {
                // In order of bound: none after the first beyond the bar can be kept either.
                const std::optional<Score> current = bar(0);
                if (current && lower_[i] > current->distance) {
                    finish();
                    break;
                }
            }
            ids.push_back(ids_[i]);
        }
        handed_ += ids.size();
        if (!ids.empty()) return true;
    }
    return false;
}

}  // namespace tindel::detail
