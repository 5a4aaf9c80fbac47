// Each measure on cases worked out by hand, and against the library's functions and the plain
// references on random pairs, with and without pruning.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "ranking/ranking.h"
#include "reference/searchReference.h"

using namespace tindel::detail;

namespace {

using tindel::Measure;
using tindel::Score;
using Melody = std::vector<std::uint8_t>;

struct HandCase {
    const char* what;
    Measure measure;
    int k;
    Melody query, item;
    int distance, transposition;
    std::size_t end, occurrences;
};

TEST(Measures, HandCheckedCases) {
    const HandCase cases[] = {
        {"a fifth up, nothing else changed", Measure::global, 0, {60, 62, 64, 65, 67},
         {67, 69, 71, 72, 74}, 0, 7, 0, 0},
        {"a fourth up, one note changed: a deletion and an insertion", Measure::global, 0,
         {60, 62, 64, 65, 67}, {65, 67, 70, 70, 72}, 2, 5, 0, 0},
        {"a tenth down and up match equally: the lower wins", Measure::global, 0, {60}, {50, 70}, 1,
         -10, 0, 0},
        {"an empty item: every note of the query deleted", Measure::global, 0, {1, 2}, {}, 2, 0,
         0, 0},
        {"normalized: the three extra notes over nine", Measure::normalized, 0, {60, 62, 64},
         {60, 62, 64, 65, 67, 69}, 3, 0, 0, 0},
        {"local: the phrase a fourth up inside the item", Measure::local, 0, {60, 62, 64},
         {10, 20, 65, 67, 69, 30}, 0, 5, 5, 0},
        {"local: an octave up with a passing note", Measure::local, 0, {60, 64, 67},
         {1, 72, 74, 76, 79, 2}, 1, 12, 5, 0},
        {"local: one note matched under the two transpositions, the smaller wins", Measure::local,
         0, {1, 2}, {9}, 1, 7, 1, 0},
        {"occurrences: twice in the key, once a sixth up", Measure::occurrences, 0, {60, 62},
         {60, 62, 1, 70, 72, 60, 62}, 0, 0, 2, 3},
        {"occurrences: k as long as the query counts every end", Measure::occurrences, 2, {1, 2},
         {9, 9, 9}, 1, 7, 1, 3},
        {"occurrences: none within k", Measure::occurrences, 0, {1, 2, 3}, {50}, -1, 0, 0, 0},
    };
    for (const HandCase& c : cases) {
        for (const bool prune : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (prune ? ", pruned" : ", not pruned"));
            const Score s = tindel::score(c.query, c.item, c.measure, c.k, prune);
            EXPECT_EQ(s.distance, c.distance);
            EXPECT_EQ(s.transposition, c.transposition);
            EXPECT_EQ(s.end, c.end);
            EXPECT_EQ(s.occurrences, c.occurrences);
            EXPECT_EQ(s.queryLength, c.query.size());
            EXPECT_EQ(s.itemLength, c.item.size());
        }
    }
    const Score normalized = tindel::score(Melody{60, 62, 64}, Melody{60, 62, 64, 65, 67, 69},
                                           Measure::normalized);
    EXPECT_DOUBLE_EQ(tindel::scoreValue(normalized, Measure::normalized), 3.0 / 9.0);
}

TEST(Measures, TooLongASequenceIsRefused) {
    // A span that claims more symbols than the library takes; never read.
    const std::uint8_t one = 1;
    const tindel::Sequence huge(&one, std::size_t{1073741823});
    const Melody small{1, 2};
    EXPECT_THROW(tindel::score(huge, small, Measure::global), std::invalid_argument);
    EXPECT_THROW(tindel::score(small, huge, Measure::local), std::invalid_argument);
    const std::vector<tindel::Sequence> choices{small, huge};
    try {
        tindel::extract(small, choices, {});
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()),
                  "tindel::extract: sequence choices[1] holds 1073741823 symbols, more than the "
                  "1073741822 it can take");
    }
    EXPECT_THROW(tindel::cdist(choices, choices, Measure::global), std::invalid_argument);
}

TEST(Measures, OrderOfScores) {
    Score near, far;
    near.distance = 2, near.queryLength = 10, near.itemLength = 40;  // 2/50
    far.distance = 1, far.queryLength = 10, far.itemLength = 10;     // 1/20
    EXPECT_LT(tindel::compareScores(far, near, Measure::global), 0);
    EXPECT_LT(tindel::compareScores(near, far, Measure::normalized), 0);
    Score same = near;
    same.distance = 1, same.itemLength = 15;  // 1/25 = 2/50 exactly
    EXPECT_EQ(tindel::compareScores(same, near, Measure::normalized), 0);
    Score empty;  // two empty sequences: 0
    EXPECT_LT(tindel::compareScores(empty, far, Measure::normalized), 0);
    EXPECT_EQ(tindel::compareScores(empty, Score{0, 0, 0, 0, 3, 3}, Measure::normalized), 0);
    near.occurrences = 5, far.occurrences = 2;
    EXPECT_LT(tindel::compareScores(near, far, Measure::occurrences), 0);
    for (const Measure m :
         {Measure::global, Measure::normalized, Measure::local, Measure::occurrences})
        EXPECT_EQ(tindel::parseMeasure(tindel::measureName(m)), m);
    EXPECT_FALSE(tindel::parseMeasure("Global"));
}

// Equal scores rank by name, then by index; under occurrences more ranks first.
TEST(Measures, OrderOfRankedItems) {
    Score two, three;
    two.distance = 2, two.occurrences = 3;
    three.distance = 3, three.occurrences = 1;
    const tindel::Ranked a{two, 5, "a"}, b{two, 1, "b"}, laterA{two, 7, "a"}, far{three, 0, ""};
    EXPECT_LT(tindel::compareRanked(a, b, Measure::global), 0);
    EXPECT_GT(tindel::compareRanked(b, a, Measure::global), 0);
    EXPECT_LT(tindel::compareRanked(a, laterA, Measure::global), 0);
    EXPECT_EQ(tindel::compareRanked(a, a, Measure::global), 0);
    EXPECT_LT(tindel::compareRanked(b, far, Measure::global), 0);
    EXPECT_GT(tindel::compareRanked(far, b, Measure::global), 0);
    EXPECT_LT(tindel::compareRanked(b, far, Measure::occurrences), 0);
}

// Random melodies over a few symbols, so that many transpositions match and tie.
Melody randomMelody(std::mt19937& random, std::size_t maxLength, int low, int high) {
    std::uniform_int_distribution<std::size_t> length(0, maxLength);
    std::uniform_int_distribution<int> symbol(low, high);
    Melody melody(length(random));
    for (std::uint8_t& note : melody) note = static_cast<std::uint8_t>(symbol(random));
    return melody;
}

bool preferred(int t, int other) {
    return std::abs(t) != std::abs(other) ? std::abs(t) < std::abs(other) : t < other;
}

// The local measure from the plain table: least free-start distance over every t and end.
Score referenceLocal(const Melody& query, const Melody& item) {
    const int m = static_cast<int>(query.size()), n = static_cast<int>(item.size());
    std::vector<unsigned char> A(1, 0), B(1, 0);
    A.insert(A.end(), query.begin(), query.end());
    B.insert(B.end(), item.begin(), item.end());
    Score best;
    best.distance = INT_MAX;
    for (int t = -255; t <= 255; ++t) {
        const std::vector<int> d = referenceFreeStartDistances(A, B, m, n, t);
        for (int j = 1; j <= n; ++j)
            if (d[j] < best.distance ||
                (d[j] == best.distance && preferred(t, best.transposition))) {
                best.distance = d[j];
                best.transposition = t;
                best.end = static_cast<std::size_t>(j);
            }
    }
    // Nothing nearer than the empty passage: no end to point at.
    if (best.distance == m || n == 0) {
        best.distance = m;
        best.transposition = 0;
        best.end = 0;
    }
    return best;
}

// The occurrences count from the plain table: ends within k under some t.
std::size_t referenceOccurrences(const Melody& query, const Melody& item, int k) {
    const int m = static_cast<int>(query.size()), n = static_cast<int>(item.size());
    std::vector<unsigned char> A(1, 0), B(1, 0);
    A.insert(A.end(), query.begin(), query.end());
    B.insert(B.end(), item.begin(), item.end());
    std::vector<bool> within(n + 1, false);
    for (int t = -255; t <= 255; ++t) {
        const std::vector<int> d = referenceFreeStartDistances(A, B, m, n, t);
        for (int j = 1; j <= n; ++j) within[j] = within[j] || d[j] <= k;
    }
    std::size_t count = 0;
    for (int j = 1; j <= n; ++j) count += within[j];
    return count;
}

TEST(Measures, AgreeWithTheLibraryAndTheReferences) {
    std::mt19937 random(1408);
    for (int round = 0; round < 300; ++round) {
        // Mostly small alphabets; now and then the whole byte range, with its edge transpositions.
        const bool wide = round % 10 == 0;
        const Melody query = randomMelody(random, 12, wide ? 0 : 60, wide ? 255 : 66);
        const Melody item = randomMelody(random, 30, wide ? 0 : 58, wide ? 255 : 70);
        const int k = static_cast<int>(random() % 5);
        SCOPED_TRACE("round " + std::to_string(round));
        const tindel::TranspositionResult expected =
            tindel::transpositionInvariantDistance(query, item);
        const Score local = referenceLocal(query, item);
        const std::vector<tindel::Occurrence> found = tindel::searchOccurrences(query, item, k);
        for (const bool prune : {true, false}) {
            const Score global = tindel::score(query, item, Measure::global, 0, prune);
            EXPECT_EQ(global.distance, expected.distance);
            EXPECT_EQ(global.transposition, expected.transposition);
            const Score normalized = tindel::score(query, item, Measure::normalized, 0, prune);
            EXPECT_EQ(normalized.distance, expected.distance);
            EXPECT_EQ(normalized.transposition, expected.transposition);

            const Score l = tindel::score(query, item, Measure::local, 0, prune);
            EXPECT_EQ(l.distance, local.distance);
            EXPECT_EQ(l.transposition, local.transposition);
            EXPECT_EQ(l.end, local.end);
            // The library's local alignment finds the same passage.
            const tindel::Alignment aligned = tindel::alignLocal(query, item);
            EXPECT_EQ(l.distance, aligned.distance);
            EXPECT_EQ(l.transposition, aligned.transposition);
            EXPECT_EQ(l.end, aligned.pairs.empty() ? 0 : aligned.pairs.back().second + 1);

            const Score o = tindel::score(query, item, Measure::occurrences, k, prune);
            EXPECT_EQ(o.occurrences, found.size());
            EXPECT_EQ(o.occurrences, referenceOccurrences(query, item, k));
            if (o.occurrences > 0) {
                // The closest occurrence is the local measure, within k.
                EXPECT_EQ(o.distance, local.distance);
                EXPECT_EQ(o.transposition, local.transposition);
                EXPECT_EQ(o.end, local.end);
            } else {
                EXPECT_EQ(o.distance, -1);
            }
        }
    }
}


// The local measure of q against each item as the plain table gives it, pruned or not, and a
// pruned ranking of the items (best 3, the bar as the kernel's cutoff) as the unpruned one.
void expectLocalAsTheReference(const Melody& q, const std::vector<Melody>& items) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE("m = " + std::to_string(q.size()) + ", item " + std::to_string(i));
        const Score expected = referenceLocal(q, items[i]);
        for (const bool prune : {true, false}) {
            const Score l = tindel::score(q, items[i], Measure::local, 0, prune);
            EXPECT_EQ(l.distance, expected.distance);
            EXPECT_EQ(l.transposition, expected.transposition);
            EXPECT_EQ(l.end, expected.end);
        }
    }
    const std::vector<tindel::Sequence> views(items.begin(), items.end());
    tindel::RankOptions options;
    options.measure = Measure::local;
    options.limit = 3;
    options.workers = 1;
    options.prune = false;
    const std::vector<tindel::Ranked> unpruned = tindel::extract(q, views, options);
    options.prune = true;
    const std::vector<tindel::Ranked> pruned = tindel::extract(q, views, options);
    ASSERT_EQ(pruned.size(), unpruned.size());
    for (std::size_t r = 0; r < pruned.size(); ++r) {
        EXPECT_EQ(pruned[r].index, unpruned[r].index);
        EXPECT_EQ(pruned[r].score.distance, unpruned[r].score.distance);
        EXPECT_EQ(pruned[r].score.transposition, unpruned[r].score.transposition);
        EXPECT_EQ(pruned[r].score.end, unpruned[r].score.end);
        EXPECT_EQ(pruned[r].score.start, unpruned[r].score.start);
    }
}

// Queries of every lane width against items over a wide range of symbols, so that a pair has
// more transpositions than one walk of the kernel takes and the best bound goes first: the
// local measure as the reference gives it (expectLocalAsTheReference). The query is planted twice, under t and -t with the
// same edits, so that the tie rule decides.
TEST(Measures, LocalOverManyTranspositionsAsTheReference) {
    std::mt19937 random(2311);
    for (const std::size_t m : {5, 15, 16, 17, 20, 32, 33, 64, 65}) {
        Melody q(m);
        std::uniform_int_distribution<int> symbol(100, 140);
        for (std::uint8_t& note : q) note = static_cast<std::uint8_t>(symbol(random));
        std::vector<Melody> items;
        for (int round = 0; round < 6; ++round) {
            Melody item = randomMelody(random, 60, 20, 230);
            const int t = 1 + static_cast<int>(random() % 60);
            for (const int shift : {t, -t}) {
                for (std::size_t p = 0; p < m; ++p)
                    if (p % 7 != static_cast<std::size_t>(round))
                        item.push_back(static_cast<std::uint8_t>(q[p] + shift));
                const Melody gap = randomMelody(random, 20, 20, 230);
                item.insert(item.end(), gap.begin(), gap.end());
            }
            items.push_back(item);
        }
        expectLocalAsTheReference(q, items);
    }
}

// Query and items over even symbols only, so that only even transpositions match: their run
// from the first to the last holds as many odd ones, and the kernel takes the even ones alone,
// in fewer registers, for patterns of every lane width; checked as above.
TEST(Measures, LocalOverEveryOtherTranspositionAsTheReference) {
    std::mt19937 random(2417);
    const auto evenMelody = [&](std::size_t length, int low, int high) {
        Melody melody(length);
        std::uniform_int_distribution<int> half(low / 2, high / 2);
        for (std::uint8_t& note : melody) note = static_cast<std::uint8_t>(2 * half(random));
        return melody;
    };
    for (const std::size_t m : {6, 12, 20, 31, 40}) {
        const Melody q = evenMelody(m, 100, 112);
        std::vector<Melody> items;
        for (int round = 0; round < 8; ++round) {
            Melody item = evenMelody(10 + random() % 40, 94, 120);
            const int t = 2 * (static_cast<int>(random() % 9) - 4);
            for (std::size_t p = 0; p < m; ++p)
                if (p % 5 != static_cast<std::size_t>(round % 5))
                    item.push_back(static_cast<std::uint8_t>(q[p] + t));
            const Melody tail = evenMelody(random() % 30, 94, 120);
            item.insert(item.end(), tail.begin(), tail.end());
            items.push_back(item);
        }
        expectLocalAsTheReference(q, items);
    }
}

}  // namespace
