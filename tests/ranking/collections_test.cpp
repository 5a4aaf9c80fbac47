// Rankings of whole collections: the best N in a deterministic order whatever the pruning and
// the number of threads, the matrix, and streams with skipped items and failing callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <stdexcept>
#include <vector>

#include "ranking/ranking.h"

namespace {

using tindel::Measure;
using tindel::Ranked;
using Melody = std::vector<std::uint8_t>;

// A collection of related melodies: variants of a few tunes, transposed and edited, so that
// scores tie often and pruning has work to do.
std::vector<Melody> collection(std::size_t count, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<Melody> tunes;
    for (int tune = 0; tune < 4; ++tune) {
        Melody melody(10 + random() % 30);
        for (std::uint8_t& note : melody) note = static_cast<std::uint8_t>(55 + random() % 20);
        tunes.push_back(melody);
    }
    std::vector<Melody> items;
    for (std::size_t i = 0; i < count; ++i) {
        Melody melody = tunes[random() % tunes.size()];
        const int shift = static_cast<int>(random() % 13) - 6;
        for (std::uint8_t& note : melody) note = static_cast<std::uint8_t>(note + shift);
        for (unsigned edit = random() % 4; edit > 0 && !melody.empty(); --edit) {
            const std::size_t at = random() % melody.size();
            if (random() % 2) melody.erase(melody.begin() + static_cast<long>(at));
            else melody[at] = static_cast<std::uint8_t>(40 + random() % 40);
        }
        items.push_back(melody);
    }
    return items;
}

std::vector<tindel::Sequence> views(const std::vector<Melody>& melodies) {
    return {melodies.begin(), melodies.end()};
}

bool same(const Ranked& a, const Ranked& b) {
    return a.index == b.index && a.name == b.name && a.score.distance == b.score.distance &&
           a.score.transposition == b.score.transposition && a.score.end == b.score.end &&
           a.score.occurrences == b.score.occurrences;
}

// Every item's score against query (k 3 for occurrences), ordered by score and then index: the
// whole ranking to expect.
std::vector<Ranked> everyScore(const Melody& query, const std::vector<Melody>& items,
                               Measure measure) {
    std::vector<Ranked> all;
    for (std::size_t i = 0; i < items.size(); ++i)
        all.push_back({tindel::score(query, items[i], measure, 3), i, ""});
    std::stable_sort(all.begin(), all.end(), [&](const Ranked& a, const Ranked& b) {
        return tindel::compareScores(a.score, b.score, measure) < 0;
    });
    return all;
}

// The options of the rankings compared with everyScore (k 3, as there).
tindel::RankOptions optionsFor(Measure measure, std::size_t limit, bool prune, int workers) {
    tindel::RankOptions options;
    options.measure = measure;
    options.k = 3;
    options.limit = limit;
    options.prune = prune;
    options.workers = workers;
    return options;
}

void expectSameRanking(const std::vector<Ranked>& got, const std::vector<Ranked>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(same(got[i], expected[i])) << "at rank " << i + 1 << ": item " << got[i].index
                                               << " where " << expected[i].index << " was expected";
}

TEST(Collections, ExtractIsTheSortedScoresWhateverThePruningAndThreads) {
    const std::vector<Melody> items = collection(300, 77);
    const std::vector<tindel::Sequence> choices = views(items);
    const Melody query = items[5];
    // The prepared query keeps its own copy: the buffer it was made from is gone.
    const tindel::PreparedQuery prepared = [&] {
        const Melody copy = query;
        return tindel::PreparedQuery(copy);
    }();
    for (const Measure measure :
         {Measure::global, Measure::normalized, Measure::local, Measure::occurrences}) {
        const std::vector<Ranked> all = everyScore(query, items, measure);
        for (const std::size_t limit : {std::size_t{1}, std::size_t{10}, std::size_t{0}}) {
            const std::vector<Ranked> expected(
                all.begin(), limit == 0 ? all.end() : all.begin() + static_cast<long>(limit));
            for (const bool prune : {true, false})
                for (const int workers : {1, 8}) {
                    SCOPED_TRACE(std::string(tindel::measureName(measure)) + " limit " +
                                 std::to_string(limit) + " workers " + std::to_string(workers) +
                                 (prune ? " pruned" : ""));
                    const tindel::RankOptions options = optionsFor(measure, limit, prune, workers);
                    expectSameRanking(tindel::extract(query, choices, options), expected);
                    expectSameRanking(tindel::extract(prepared, choices, options), expected);
                }
        }
    }
}

// A cutoff keeps exactly the scores within it, whatever the pruning, the limit and the threads:
// the bar it starts the pruning from never drops a score that lies within it, also at the
// cutoff itself and for normalized cutoffs between two fractions.
TEST(Collections, ACutoffKeepsTheScoresWithinIt) {
    const std::vector<Melody> items = collection(200, 31);
    const std::vector<tindel::Sequence> choices = views(items);
    const Melody query = items[7];
    for (const Measure measure :
         {Measure::global, Measure::normalized, Measure::local, Measure::occurrences}) {
        const std::vector<Ranked> all = everyScore(query, items, measure);
        std::vector<double> cutoffs = {-1, 1e300};
        for (const std::size_t at : {std::size_t{3}, all.size() / 2})
            for (const double nudge : {0.0, -1e-9, 0.5})
                cutoffs.push_back(tindel::scoreValue(all[at].score, measure) + nudge);
        for (const double cutoff : cutoffs) {
            std::vector<Ranked> within;
            for (const Ranked& each : all) {
                const double value = tindel::scoreValue(each.score, measure);
                if (measure == Measure::occurrences ? value >= cutoff : value <= cutoff)
                    within.push_back(each);
            }
            for (const std::size_t limit : {std::size_t{0}, std::size_t{5}})
                for (const bool prune : {true, false})
                    for (const int workers : {1, 8}) {
                        SCOPED_TRACE(std::string(tindel::measureName(measure)) + " cutoff " +
                                     std::to_string(cutoff) + " limit " + std::to_string(limit) +
                                     " workers " + std::to_string(workers) +
                                     (prune ? " pruned" : ""));
                        tindel::RankOptions options = optionsFor(measure, limit, prune, workers);
                        options.cutoff = cutoff;
                        const std::vector<Ranked> expected(
                            within.begin(), limit == 0 || within.size() < limit
                                                ? within.end()
                                                : within.begin() + static_cast<long>(limit));
                        expectSameRanking(tindel::extract(query, choices, options), expected);
                    }
        }
    }
}

// Ties at the bar go by name, then index: an item that ties with the worst kept one enters when
// its name comes first and is turned away otherwise, so the pruning may ask the losers of a tie
// to beat the bar (one less distance, one more occurrence) but never the winners. Names run
// against the order of the items (later items win their ties), in pairs, and shuffled, over
// copies of a few tunes so that most scores tie; with a cutoff at a tied value too, where a tie
// with the cutoff enters. The query of two notes lies within k = 3 of every end, so that each
// item has as many occurrences as notes and those tie as well.
TEST(Collections, TiesAtTheBarEnterByNameAndIndex) {
    const std::vector<Melody> items = collection(240, 53);
    const std::vector<tindel::Sequence> choices = views(items);
    std::mt19937 random(19);
    std::vector<std::vector<std::string>> namings(3);
    for (std::size_t i = 0; i < items.size(); ++i) {
        namings[0].push_back("item" + std::to_string(100000 - i));
        namings[1].push_back("item" + std::to_string(100000 + i / 2));  // pairs share a name
    }
    namings[2] = namings[0];
    std::shuffle(namings[2].begin(), namings[2].end(), random);
    const std::vector<Melody> queries{items[3], Melody{60, 62}};
    for (const Melody& query : queries) {
        const std::vector<tindel::Sequence> one{tindel::Sequence(query)};
        for (const Measure measure :
             {Measure::global, Measure::normalized, Measure::local, Measure::occurrences})
            for (const std::vector<std::string>& names : namings) {
                std::vector<Ranked> all;
                for (std::size_t i = 0; i < items.size(); ++i)
                    all.push_back({tindel::score(query, items[i], measure, 3), i, names[i]});
                std::sort(all.begin(), all.end(), [&](const Ranked& a, const Ranked& b) {
                    return tindel::compareRanked(a, b, measure) < 0;
                });
                for (const std::size_t limit : {std::size_t{1}, std::size_t{4}, std::size_t{25}})
                    for (const bool cut : {false, true})
                        for (const int workers : {1, 8}) {
                            SCOPED_TRACE(std::string(tindel::measureName(measure)) + ", " +
                                         std::to_string(query.size()) + " notes, limit " +
                                         std::to_string(limit) + ", workers " +
                                         std::to_string(workers) + ", first name " + names[0] +
                                         (cut ? ", with a cutoff" : ""));
                            tindel::RankOptions options = optionsFor(measure, limit, true, workers);
                            const std::vector<Ranked> expected(
                                all.begin(), all.begin() + static_cast<long>(limit));
                            // At the value of the last expected item: all of its ties lie within.
                            if (cut)
                                options.cutoff = tindel::scoreValue(expected.back().score, measure);
                            expectSameRanking(
                                tindel::detail::rankChoices(one, choices, names, options, {}).at(0),
                                expected);
                        }
            }
    }
}

TEST(Collections, CdistHoldsEveryPairwiseScore) {
    const std::vector<Melody> queries = collection(7, 5), items = collection(40, 6);
    const std::vector<tindel::PreparedQuery> prepared(queries.begin(), queries.end());
    const auto expectSame = [](const tindel::Score& got, const tindel::Score& expected) {
        EXPECT_EQ(got.distance, expected.distance);
        EXPECT_EQ(got.transposition, expected.transposition);
        EXPECT_EQ(got.end, expected.end);
        EXPECT_EQ(got.occurrences, expected.occurrences);
    };
    for (const Measure measure :
         {Measure::global, Measure::normalized, Measure::local, Measure::occurrences}) {
        SCOPED_TRACE(std::string(tindel::measureName(measure)));
        const std::vector<tindel::Score> matrix =
            tindel::cdist(views(queries), views(items), measure, 2, 4);
        const std::vector<tindel::Score> fromPrepared =
            tindel::cdist(prepared, views(items), measure, 2, 4);
        ASSERT_EQ(matrix.size(), queries.size() * items.size());
        ASSERT_EQ(fromPrepared.size(), matrix.size());
        for (std::size_t q = 0; q < queries.size(); ++q)
            for (std::size_t c = 0; c < items.size(); ++c) {
                const tindel::Score expected = tindel::score(queries[q], items[c], measure, 2);
                expectSame(matrix[q * items.size() + c], expected);
                expectSame(fromPrepared[q * items.size() + c], expected);
                for (const bool prune : {true, false})
                    expectSame(tindel::score(prepared[q], items[c], measure, 2, prune), expected);
            }
    }
}

// The forms that the Python module stops on Ctrl-C, from plain and from prepared queries: without
// a request the same results as the public calls; with one made, Cancelled and nothing else.
TEST(Collections, TheCancellableFormsGiveTheSameAndStopOnRequest) {
    const std::vector<Melody> queries = collection(5, 8), items = collection(60, 9);
    const std::vector<tindel::PreparedQuery> prepared(queries.begin(), queries.end());
    const std::vector<tindel::Sequence> rows = views(queries), choices = views(items);
    std::atomic<bool> flag{false};
    const tindel::detail::Cancel cancel{&flag};
    for (const Measure measure : {Measure::global, Measure::local, Measure::occurrences}) {
        SCOPED_TRACE(std::string(tindel::measureName(measure)));
        tindel::RankOptions options;
        options.measure = measure;
        options.k = 2;
        options.limit = 7;
        options.workers = 3;
        flag = false;
        const std::vector<Ranked> expected = tindel::extract(queries[1], choices, options);
        expectSameRanking(tindel::detail::extract(queries[1], choices, options, cancel), expected);
        expectSameRanking(tindel::detail::extract(prepared[1], choices, options, cancel),
                          expected);
        const std::vector<tindel::Score> matrix = tindel::cdist(rows, choices, measure, 2, 3);
        const std::vector<tindel::Score> fromPrepared =
            tindel::detail::cdist(prepared, choices, measure, 2, 3, cancel);
        ASSERT_EQ(fromPrepared.size(), matrix.size());
        for (std::size_t i = 0; i < matrix.size(); ++i) {
            EXPECT_EQ(fromPrepared[i].distance, matrix[i].distance);
            EXPECT_EQ(fromPrepared[i].transposition, matrix[i].transposition);
            EXPECT_EQ(fromPrepared[i].end, matrix[i].end);
            EXPECT_EQ(fromPrepared[i].occurrences, matrix[i].occurrences);
        }
        flag = true;
        using tindel::detail::Cancelled;
        EXPECT_THROW(tindel::detail::extract(queries[1], choices, options, cancel), Cancelled);
        EXPECT_THROW(tindel::detail::extract(prepared[1], choices, options, cancel), Cancelled);
        EXPECT_THROW(tindel::detail::cdist(rows, choices, measure, 2, 3, cancel), Cancelled);
        EXPECT_THROW(tindel::detail::cdist(prepared, choices, measure, 2, 3, cancel), Cancelled);
    }
}

// A stream over names: each name is the item's melody written as its first letter's position.
struct NamedItems {
    std::vector<std::string> names;
    std::vector<Melody> melodies;
    std::size_t next = 0;
    std::atomic<std::size_t> done{0};
    tindel::detail::ItemStream stream() {
        tindel::detail::ItemStream items;
        items.next = [this]() -> std::optional<std::string> {
            if (next == names.size()) return std::nullopt;
            return names[next++];
        };
        items.load = [this](const std::string& name, Melody& melody) {
            const std::size_t at = static_cast<std::size_t>(
                std::find(names.begin(), names.end(), name) - names.begin());
            if (melodies[at].empty()) return false;  // stands for an item that cannot be read
            melody = melodies[at];
            return true;
        };
        items.done = [this] { ++done; };
        return items;
    }
};

TEST(Collections, StreamTiesGoByNameAndSkippedItemsAreLeftOut) {
    NamedItems source;
    // Four items at distance 0 from the query, streamed out of name order, one unreadable,
    // and one further away.
    source.names = {"d", "b", "unreadable", "c", "a", "far"};
    source.melodies = {{1, 2, 3}, {11, 12, 13}, {}, {21, 22, 23}, {31, 32, 33}, {1, 2, 9}};
    const Melody query{5, 6, 7};
    const std::vector<tindel::Sequence> queries{tindel::Sequence(query)};
    tindel::RankOptions options;
    options.limit = 3;
    for (const int workers : {1, 8}) {
        source.next = 0;
        source.done = 0;
        options.workers = workers;
        const std::vector<std::vector<Ranked>> ranked =
            tindel::detail::rankStream(queries, source.stream(), options);
        ASSERT_EQ(ranked.size(), 1u);
        ASSERT_EQ(ranked[0].size(), 3u);
        EXPECT_EQ(ranked[0][0].name, "a");
        EXPECT_EQ(ranked[0][0].index, 4u);  // the skipped item counts in the index
        EXPECT_EQ(ranked[0][1].name, "b");
        EXPECT_EQ(ranked[0][2].name, "c");
        EXPECT_EQ(source.done, source.names.size());

        source.next = 0;
        const std::vector<tindel::detail::ScoredItem> scored =
            tindel::detail::scoreStream(queries, source.stream(), options);
        ASSERT_EQ(scored.size(), 5u);
        EXPECT_EQ(scored.back().name, "far");
        EXPECT_EQ(scored.back().index, 5u);
        EXPECT_EQ(scored.back().scores.at(0).distance, 2);
    }
}

TEST(Collections, AFailingCallbackStopsTheRun) {
    NamedItems source;
    source.names = {"a", "b", "c"};
    source.melodies = {{1}, {2}, {3}};
    tindel::detail::ItemStream items = source.stream();
    items.load = [](const std::string& name, Melody&) -> bool {
        if (name == "b") throw std::runtime_error("cannot read b");
        return false;
    };
    const Melody query{1};
    const std::vector<tindel::Sequence> queries{tindel::Sequence(query)};
    tindel::RankOptions options;
    options.workers = 4;
    EXPECT_THROW(tindel::detail::rankStream(queries, items, options), std::runtime_error);
}

}  // namespace
