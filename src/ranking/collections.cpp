// Ranking and scoring whole collections, in memory or streamed, on several threads.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>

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
// Called from several threads at once.
using Fetch = std::function<bool(Fetched& item)>;

// A top list shared by the workers. version moves whenever the kept items change, so that a
// worker rereads the bar (under the lock) only then.
struct SharedTop {
    std::mutex lock;
    TopN top;
    std::atomic<std::uint64_t> version{0};
};

// A worker's copy of a shared top list's bar.
struct BarCopy {
    std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
    std::optional<Score> bar;
};

const Score* currentBar(SharedTop& shared, BarCopy& copy) {
    if (shared.version.load(std::memory_order_acquire) != copy.version) {
        const std::lock_guard<std::mutex> lock(shared.lock);
        copy.version = shared.version.load(std::memory_order_relaxed);
        copy.bar = bar(shared.top);
    }
    return copy.bar ? &*copy.bar : nullptr;
}

void offerShared(SharedTop& shared, const BarCopy& copy, Ranked&& entry) {
    // The bar only rises, so an entry below the copy's bar is below the current one too.
    if (copy.bar && compareScores(entry.score, *copy.bar, shared.top.measure) > 0) return;
    const std::lock_guard<std::mutex> lock(shared.lock);
    if (offer(shared.top, std::move(entry))) shared.version.fetch_add(1, std::memory_order_release);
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

// Ranks the fetched items against each query; done (may be empty) is called after each item.
std::vector<std::vector<Ranked>> rankFetched(const Queries& prepared, const Fetch& fetch,
                                             const std::function<void()>& done,
                                             const RankOptions& options) {
    std::vector<SharedTop> tops(prepared.size());
    for (SharedTop& shared : tops) {
        shared.top.measure = options.measure;
        shared.top.limit = options.limit;
    }
    runWorkers(workerCount(options.workers), [&](const std::atomic<bool>& stop) {
        std::vector<BarCopy> copies(prepared.size());
        Fetched item;
        while (!stop && fetch(item)) {
            for (std::size_t q = 0; q < prepared.size(); ++q) {
                const Score* bar = currentBar(tops[q], copies[q]);
                const std::optional<Score> score =
                    scoreWithin(*prepared[q], item.melody, options, bar);
                if (score) offerShared(tops[q], copies[q], {*score, item.index, item.name});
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
    return [&items, &lock, &counter, &ended](Fetched& item) {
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

}  // namespace

namespace {

// The choices handed out one at a time, by index.
Fetch choicesFetch(std::span<const Sequence> choices, std::atomic<std::size_t>& next) {
    return [choices, &next](Fetched& item) {
        const std::size_t index = next.fetch_add(1, std::memory_order_relaxed);
        if (index >= choices.size()) return false;
        item.index = index;
        item.melody = choices[index];
        return true;
    };
}

void checkChoices(const char* function, std::span<const Sequence> choices) {
    for (std::size_t c = 0; c < choices.size(); ++c)
        checkLength(function, "choices[" + std::to_string(c) + "]", choices[c]);
}

std::vector<Score> cdistOf(const Queries& prepared, std::span<const Sequence> choices,
                           Measure measure, int k, int workers) {
    RankOptions options;
    options.measure = measure;
    options.k = k;
    std::vector<Score> scores(prepared.size() * choices.size());
    std::atomic<std::size_t> next{0};
    runWorkers(workerCount(workers), [&](const std::atomic<bool>& stop) {
        for (std::size_t c = next++; !stop && c < choices.size(); c = next++)
            for (std::size_t q = 0; q < prepared.size(); ++q)
                scores[q * choices.size() + c] =
                    *scoreWithin(*prepared[q], choices[c], options, nullptr);
    });
    return scores;
}

}  // namespace

std::vector<Ranked> extract(Sequence query, std::span<const Sequence> choices,
                            const RankOptions& options) {
    checkLength("extract", "query", query);
    checkChoices("extract", choices);
    const std::vector<PreparedPattern> prepared = prepareAll(std::span<const Sequence>(&query, 1));
    std::atomic<std::size_t> next{0};
    return rankFetched(viewsOf(prepared), choicesFetch(choices, next), {}, options).front();
}

std::vector<Ranked> extract(const PreparedQuery& query, std::span<const Sequence> choices,
                            const RankOptions& options) {
    checkChoices("extract", choices);
    std::atomic<std::size_t> next{0};
    return rankFetched(viewsOf(std::span<const PreparedQuery>(&query, 1)),
                       choicesFetch(choices, next), {}, options)
        .front();
}

std::vector<Score> cdist(std::span<const Sequence> queries, std::span<const Sequence> choices,
                         Measure measure, int k, int workers) {
    for (std::size_t q = 0; q < queries.size(); ++q)
        checkLength("cdist", "queries[" + std::to_string(q) + "]", queries[q]);
    checkChoices("cdist", choices);
    const std::vector<PreparedPattern> prepared = prepareAll(queries);
    return cdistOf(viewsOf(prepared), choices, measure, k, workers);
}

std::vector<Score> cdist(std::span<const PreparedQuery> queries,
                         std::span<const Sequence> choices, Measure measure, int k, int workers) {
    checkChoices("cdist", choices);
    return cdistOf(viewsOf(queries), choices, measure, k, workers);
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
                       options);
}

std::vector<ScoredItem> scoreStream(std::span<const Sequence> queries, const ItemStream& items,
                                    const RankOptions& options) {
    const std::vector<PreparedPattern> prepared = prepareAll(queries);
    RankOptions exact = options;
    exact.limit = 0;
    std::mutex lock, resultsLock;
    std::size_t counter = 0;
    bool ended = false;
    const Fetch fetch = streamFetch(items, lock, counter, ended);
    std::vector<ScoredItem> results;
    runWorkers(workerCount(options.workers), [&](const std::atomic<bool>& stop) {
        Fetched item;
        while (!stop && fetch(item)) {
            ScoredItem scored{item.index, item.name, {}};
            for (const PreparedPattern& query : prepared)
                scored.scores.push_back(*scoreWithin(query, item.melody, exact, nullptr));
            {
                const std::lock_guard<std::mutex> hold(resultsLock);
                results.push_back(std::move(scored));
            }
            if (items.done) items.done();
        }
    });
    std::sort(results.begin(), results.end(),
              [](const ScoredItem& a, const ScoredItem& b) { return a.index < b.index; });
    return results;
}

}  // namespace tindel::detail
