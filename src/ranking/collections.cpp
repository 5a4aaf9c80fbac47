// Ranking and scoring whole collections, in memory or streamed, on several threads.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "ranking/measures.h"
#include "ranking/preparedQuery.h"
#include "ranking/topN.h"
#include "ranking/workers.h"

namespace tindel {

using namespace detail;

namespace {

// One item as a worker holds it: its index and name, and its melody (in buffer for a stream,
// or viewing the caller's collection).
struct Fetched {
    std::size_t index = 0;
    std::string name;
    std::vector<std::uint8_t> buffer;
    Sequence melody;
};

// Fills item with the next item to score and returns true, or returns false at the end.
// Called from several threads at once, each with its worker number (see ItemSource).
using Fetch = std::function<bool(unsigned worker, const CurrentBar& bar, Fetched& item)>;

// A top list shared by the workers. version moves whenever the kept items change, so that a
// worker rereads the bar (under the lock) only then.
struct SharedTop {
    std::mutex lock;
    TopN top;
    std::atomic<std::uint64_t> version{0};
};

// A worker's copy of a shared top list's bar, the worst kept item.
struct BarCopy {
    std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
    std::optional<Ranked> bar;
};

const Ranked* currentBar(SharedTop& shared, BarCopy& copy) {
    if (shared.version.load(std::memory_order_acquire) != copy.version) {
        const std::lock_guard<std::mutex> lock(shared.lock);
        copy.version = shared.version.load(std::memory_order_relaxed);
        copy.bar = barItem(shared.top);
    }
    return copy.bar ? &*copy.bar : nullptr;
}

void offerShared(SharedTop& shared, const BarCopy& copy, Ranked&& entry) {
    // The bar only rises, so an entry below the copy's bar is below the current one too.
    if (copy.bar && compareScores(entry.score, copy.bar->score, shared.top.measure) > 0) return;
    const std::lock_guard<std::mutex> lock(shared.lock);
    if (offer(shared.top, std::move(entry))) shared.version.fetch_add(1, std::memory_order_release);
}

// The threads for `items` pieces of work: no more than there are pieces, one (the calling thread
// alone) for a single one or none.
unsigned threadsFor(int workers, std::size_t items) {
    return static_cast<unsigned>(
        std::clamp<std::size_t>(items, 1, workerCount(workers)));
}

std::vector<PreparedPattern> prepareAll(std::span<const Sequence> queries) {
    std::vector<PreparedPattern> prepared;
    prepared.reserve(queries.size());
    for (const Sequence query : queries) prepared.push_back(preparePattern(query));
    return prepared;
}

// The queries as the measures take them, each prepared once.
using Queries = std::vector<const PreparedPattern*>;

Queries viewsOf(const std::vector<PreparedPattern>& prepared) {
    Queries views;
    for (const PreparedPattern& query : prepared) views.push_back(&query);
    return views;
}

Queries viewsOf(std::span<const PreparedQuery> queries) {
    Queries views;
    for (const PreparedQuery& query : queries) views.push_back(&query.state().pattern);
    return views;
}

// Ranks the fetched items against each query on `threads` threads; done (may be empty) is
// called after each item.
std::vector<std::vector<Ranked>> rankFetched(const Queries& prepared, const Fetch& fetch,
                                             const std::function<void()>& done,
                                             const RankOptions& options, unsigned threads,
                                             const detail::Cancel& cancel) {
    std::vector<SharedTop> tops(prepared.size());
    for (SharedTop& shared : tops) {
        shared.top.measure = options.measure;
        shared.top.limit = options.limit;
    }
    std::atomic<unsigned> workers{0};
    // The cutoff is the bar from the start; the best N's bar takes over once it is tighter.
    const std::optional<Score> cutoff = cutoffBar(options);
    runWorkers(threads, [&](const std::atomic<bool>& stop) {
        const unsigned worker = workers++;
        std::vector<BarCopy> copies(prepared.size());
        // The tighter of the worst kept item's score and the cutoff, and the worst kept item
        // when it is that bar.
        const auto barOf = [&](std::size_t q, const Ranked*& kept) {
            kept = currentBar(tops[q], copies[q]);
            const Score* bar = tighterBar(kept ? &kept->score : nullptr,
                                          cutoff ? &*cutoff : nullptr, options.measure);
            if (kept != nullptr && bar != &kept->score) kept = nullptr;
            return bar;
        };
        const CurrentBar bars = [&](std::size_t q) -> std::optional<Score> {
            const Ranked* kept;
            const Score* bar = barOf(q, kept);
            if (bar == nullptr) return std::nullopt;
            return *bar;
        };
        Fetched item;
        while (!stop && fetch(worker, bars, item)) {
            for (std::size_t q = 0; q < prepared.size(); ++q) {
                const Ranked* kept;
                const Score* bar = barOf(q, kept);
                // An item that would lose a tie with the worst kept one must rank before it.
                const bool strict = kept != nullptr && losesTie(*kept, item.name, item.index);
                const std::optional<Score> score =
                    scoreWithin(*prepared[q], item.melody, options, bar, strict, cancel);
                if (score && withinCutoff(*score, options))
                    offerShared(tops[q], copies[q], {*score, item.index, item.name});
            }
            if (done) done();
        }
    });
    std::vector<std::vector<Ranked>> ranked;
    for (SharedTop& shared : tops) ranked.push_back(bestFirst(std::move(shared.top)));
    return ranked;
}

// Fetches the items of a stream: names in order under a lock, loading outside it; items that
// fail to load are passed over, each counted done at once.
Fetch streamFetch(const ItemStream& items, std::mutex& lock, std::size_t& counter, bool& ended) {
    return [&items, &lock, &counter, &ended](unsigned, const CurrentBar&, Fetched& item) {
        for (;;) {
            {
                const std::lock_guard<std::mutex> hold(lock);
                if (ended) return false;
                std::optional<std::string> name = items.next();
                if (!name) {
                    ended = true;
                    return false;
                }
                item.name = std::move(*name);
                item.index = counter++;
            }
            item.buffer.clear();
            if (items.load(item.name, item.buffer)) {
                item.melody = item.buffer;
                return true;
            }
            if (items.done) items.done();
        }
    };
}

// Every fetched item's score against each query, in the order of index.
std::vector<ScoredItem> scoreFetched(std::span<const Sequence> queries, const Fetch& fetch,
                                     const std::function<void()>& done,
                                     const RankOptions& options) {
    const std::vector<PreparedPattern> prepared = prepareAll(queries);
    RankOptions exact = options;
    exact.limit = 0;
    std::mutex resultsLock;
    std::vector<ScoredItem> results;
    const CurrentBar none = [](std::size_t) { return std::optional<Score>(); };
    std::atomic<unsigned> workers{0};
    runWorkers(workerCount(options.workers), [&](const std::atomic<bool>& stop) {
        const unsigned worker = workers++;
        Fetched item;
        while (!stop && fetch(worker, none, item)) {
            ScoredItem scored{item.index, item.name, {}};
            for (const PreparedPattern& query : prepared)
                scored.scores.push_back(*scoreWithin(query, item.melody, exact, nullptr));
            {
                const std::lock_guard<std::mutex> hold(resultsLock);
                results.push_back(std::move(scored));
            }
            if (done) done();
        }
    });
    std::sort(results.begin(), results.end(),
              [](const ScoredItem& a, const ScoredItem& b) { return a.index < b.index; });
    return results;
}

// Fetches the items of a source into the worker's buffer.
Fetch sourceFetch(const ItemSource& items) {
    return [&items](unsigned worker, const CurrentBar& bar, Fetched& item) {
        SourceItem got;
        got.melody = std::move(item.buffer);
        got.melody.clear();
        if (!items.fetch(worker, bar, got)) return false;
        item.index = got.index;
        item.name = std::move(got.name);
        item.buffer = std::move(got.melody);
        item.melody = item.buffer;
        return true;
    };
}

// Fetches the choices in order of next, each named by names where they are given, none once
// cancel is requested: a few at a time by each of the threads workers (one shared counter per
// item made them wait on its cache line), the next one's first bytes fetched into the cache
// while the current one is scored.
Fetch choicesFetch(std::span<const Sequence> choices, std::span<const std::string> names,
                   std::atomic<std::size_t>& next, unsigned threads, const Cancel& cancel) {
    constexpr std::size_t take = 8;
    struct Claim {
        std::size_t next = 0, end = 0;
    };
    auto claims = std::make_shared<std::vector<Claim>>(threads);
    return [choices, names, &next, &cancel, claims](unsigned worker, const CurrentBar&,
                                                    Fetched& item) {
        Claim& claim = (*claims)[worker];
        if (claim.next == claim.end) {
            claim.next = next.fetch_add(take, std::memory_order_relaxed);
            claim.end = std::min(claim.next + take, choices.size());
        }
        const std::size_t index = claim.next;
        if (index >= choices.size() || cancel.requested()) return false;
        ++claim.next;
        if (claim.next < claim.end && !choices[claim.next].empty()) {
            __builtin_prefetch(choices[claim.next].data());
            __builtin_prefetch(choices[claim.next].data() + 64);
        }
        item.index = index;
        item.melody = choices[index];
        if (!names.empty()) item.name = names[index];
        return true;
    };
}

}  // namespace

std::vector<Ranked> extract(Sequence query, std::span<const Sequence> choices,
                            const RankOptions& options) {
    return detail::extract(query, choices, options, {});
}

namespace {

void checkQueries(const char* function, std::span<const Sequence> queries) {
    for (std::size_t q = 0; q < queries.size(); ++q)
        checkLength(function, "queries[" + std::to_string(q) + "]", queries[q]);
}

void checkChoices(const char* function, std::span<const Sequence> choices) {
    for (std::size_t c = 0; c < choices.size(); ++c)
        checkLength(function, "choices[" + std::to_string(c) + "]", choices[c]);
}

std::vector<Ranked> extractOf(const Queries& query, std::span<const Sequence> choices,
                              const RankOptions& options, const Cancel& cancel) {
    std::atomic<std::size_t> next{0};
    const unsigned threads = threadsFor(options.workers, choices.size());
    std::vector<Ranked> best =
        rankFetched(query, choicesFetch(choices, {}, next, threads, cancel), {}, options, threads,
                    cancel)
            .front();
    stopIfRequested(cancel);
    return best;
}

std::vector<Score> cdistOf(const Queries& prepared, std::span<const Sequence> choices,
                           Measure measure, int k, int workers, const Cancel& cancel) {
    RankOptions options;
    options.measure = measure;
    options.k = k;
    std::vector<Score> scores(prepared.size() * choices.size());
    // One pair at a time, choice by choice, each choice against every query in turn.
    std::atomic<std::size_t> next{0};
    runWorkers(threadsFor(workers, scores.size()), [&](const std::atomic<bool>& stop) {
        for (std::size_t pair = next++; !stop && !cancel.requested() && pair < scores.size();
             pair = next++) {
            const std::size_t c = pair / prepared.size(), q = pair % prepared.size();
            scores[q * choices.size() + c] =
                *scoreWithin(*prepared[q], choices[c], options, nullptr, false, cancel);
        }
    });
    stopIfRequested(cancel);
    return scores;
}

}  // namespace

std::vector<Ranked> detail::extract(Sequence query, std::span<const Sequence> choices,
                                    const RankOptions& options, const Cancel& cancel) {
    checkLength("extract", "query", query);
    checkChoices("extract", choices);
    const std::vector<PreparedPattern> prepared = prepareAll(std::span<const Sequence>(&query, 1));
    return extractOf(viewsOf(prepared), choices, options, cancel);
}

std::vector<Ranked> extract(const PreparedQuery& query, std::span<const Sequence> choices,
                            const RankOptions& options) {
    return detail::extract(query, choices, options, {});
}

std::vector<Ranked> detail::extract(const PreparedQuery& query, std::span<const Sequence> choices,
                                    const RankOptions& options, const Cancel& cancel) {
    checkChoices("extract", choices);
    return extractOf(viewsOf(std::span<const PreparedQuery>(&query, 1)), choices, options, cancel);
}

std::vector<Score> cdist(std::span<const Sequence> queries, std::span<const Sequence> choices,
                         Measure measure, int k, int workers) {
    return detail::cdist(queries, choices, measure, k, workers, {});
}

std::vector<Score> detail::cdist(std::span<const Sequence> queries,
                                 std::span<const Sequence> choices, Measure measure, int k,
                                 int workers, const Cancel& cancel) {
    checkQueries("cdist", queries);
    checkChoices("cdist", choices);
    const std::vector<PreparedPattern> prepared = prepareAll(queries);
    return cdistOf(viewsOf(prepared), choices, measure, k, workers, cancel);
}

std::vector<Score> cdist(std::span<const PreparedQuery> queries,
                         std::span<const Sequence> choices, Measure measure, int k, int workers) {
    return detail::cdist(queries, choices, measure, k, workers, {});
}

std::vector<Score> detail::cdist(std::span<const PreparedQuery> queries,
                                 std::span<const Sequence> choices, Measure measure, int k,
                                 int workers, const Cancel& cancel) {
    checkChoices("cdist", choices);
    return cdistOf(viewsOf(queries), choices, measure, k, workers, cancel);
}

}  // namespace tindel

namespace tindel::detail {

std::vector<std::vector<Ranked>> rankStream(std::span<const Sequence> queries,
                                            const ItemStream& items, const RankOptions& options) {
    std::mutex lock;
    std::size_t counter = 0;
    bool ended = false;
    const std::vector<PreparedPattern> prepared = prepareAll(queries);
    return rankFetched(viewsOf(prepared), streamFetch(items, lock, counter, ended), items.done,
                       options, workerCount(options.workers), {});
}

std::vector<ScoredItem> scoreStream(std::span<const Sequence> queries, const ItemStream& items,
                                    const RankOptions& options) {
    std::mutex lock;
    std::size_t counter = 0;
    bool ended = false;
    return scoreFetched(queries, streamFetch(items, lock, counter, ended), items.done, options);
}

std::vector<std::vector<Ranked>> rankSource(std::span<const Sequence> queries,
                                            const ItemSource& items, const RankOptions& options) {
    const std::vector<PreparedPattern> prepared = prepareAll(queries);
    return rankFetched(viewsOf(prepared), sourceFetch(items), items.done, options,
                       workerCount(options.workers), {});
}

std::vector<ScoredItem> scoreSource(std::span<const Sequence> queries, const ItemSource& items,
                                    const RankOptions& options) {
    return scoreFetched(queries, sourceFetch(items), items.done, options);
}

std::vector<std::vector<Ranked>> rankChoices(std::span<const Sequence> queries,
                                             std::span<const Sequence> choices,
                                             std::span<const std::string> names,
                                             const RankOptions& options, const Cancel& cancel) {
    checkQueries("rank", queries);
    checkChoices("rank", choices);
    if (!names.empty() && names.size() != choices.size())
        throw std::invalid_argument("rank: " + std::to_string(names.size()) + " names for " +
                                    std::to_string(choices.size()) + " choices");
    std::atomic<std::size_t> next{0};
    const std::vector<PreparedPattern> prepared = prepareAll(queries);
    const unsigned threads = threadsFor(options.workers, choices.size());
    std::vector<std::vector<Ranked>> ranked =
        rankFetched(viewsOf(prepared), choicesFetch(choices, names, next, threads, cancel), {},
                    options, threads, cancel);
    stopIfRequested(cancel);
    return ranked;
}

}  // namespace tindel::detail
