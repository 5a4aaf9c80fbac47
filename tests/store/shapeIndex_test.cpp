// The bound of the shape postings against the local distance: it never exceeds the distance of
// the nearest passage under any transposition (so it never turns away a passage within d), on
// random pairs, on texts holding a transposed, edited copy of the query, with intervals that
// share keys modulo 256, and on short sides; and a block's postings, read back, give every
// melody the bound of its own notes, for the ids of a build and the scattered ids of an update.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <tindel/tindel.h>

#include "store/shapeIndex.h"

namespace {

using bytes = std::vector<std::uint8_t>;
using namespace tindel::detail;

struct Draw {
    std::mt19937 random;
    int operator()(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); }
};

bytes walk(Draw& draw, std::size_t length, int spread) {
    bytes notes(length);
    int pitch = draw(40, 80);
    for (std::uint8_t& note : notes) {
        pitch = spread > 100 ? draw(0, 255) : std::clamp(pitch + draw(-spread, spread), 0, 255);
        note = static_cast<std::uint8_t>(pitch);
    }
    return notes;
}

// The query transposed with about `edits` notes dropped, added or changed.
bytes nearCopy(Draw& draw, const bytes& query, int edits) {
    bytes copy;
    const int shift = draw(-7, 7);
    for (const std::uint8_t note : query) copy.push_back(static_cast<std::uint8_t>(note + shift));
    for (int e = 0; e < edits && !copy.empty(); ++e) {
        const auto at = static_cast<long>(draw(0, static_cast<int>(copy.size()) - 1));
        switch (draw(0, 2)) {
            case 0: copy.erase(copy.begin() + at); break;
            case 1: copy.insert(copy.begin() + at, static_cast<std::uint8_t>(draw(0, 255))); break;
            default: copy[static_cast<std::size_t>(at)] += static_cast<std::uint8_t>(draw(1, 3));
        }
    }
    return copy;
}

int localDistance(const bytes& query, const bytes& item) {
    return tindel::score(query, item, tindel::Measure::local).distance;
}

TEST(ShapeIndex, TheBoundNeverExceedsTheLocalDistance) {
    Draw draw{std::mt19937(24)};
    int exact = 0, positive = 0;
    for (int round = 0; round < 3000; ++round) {
        // Small steps (many shared shapes), wide ones, and any byte (keys that wrap).
        const int spread = round % 7 == 0 ? 200 : draw(0, 4);
        // Mostly short queries; some long ones, whose hits go through the other sort.
        const int m = round % 10 == 0 ? draw(65, 120) : draw(3, 40);
        const bytes query = walk(draw, static_cast<std::size_t>(m), spread);
        bytes item = walk(draw, static_cast<std::size_t>(draw(0, m + 20)), spread);
        if (round % 3 != 0) {
            const bytes copy = nearCopy(draw, query, draw(0, 6));
            item.insert(item.begin() + draw(0, static_cast<int>(item.size())), copy.begin(),
                        copy.end());
        }
        const ShapeQuery prepared = prepareShapeQuery(query);
        const int bound = shapeLowerBound(prepared, item);
        const int distance = localDistance(query, item);
        ASSERT_LE(bound, distance) << "round " << round;
        ASSERT_LE(bound, prepared.most);
        exact += bound == distance;
        positive += bound > 0;
    }
    // The bound has teeth on these inputs, or the test above shows nothing.
    EXPECT_GT(exact, 300);
    EXPECT_GT(positive, 1500);
}

TEST(ShapeIndex, AMelodyThatSharesNoShapeGetsTheLargestBound) {
    const bytes query = {60, 62, 64, 65, 67, 69, 71, 72};  // 6 shapes: most is 2
    const ShapeQuery prepared = prepareShapeQuery(query);
    EXPECT_EQ(prepared.most, 2);
    EXPECT_EQ(shapeLowerBound(prepared, bytes{60, 60, 60, 60, 60}), 2);
    EXPECT_EQ(shapeLowerBound(prepared, bytes{}), 2);
    EXPECT_EQ(shapeLowerBound(prepared, query), 0);
    EXPECT_EQ(prepareShapeQuery(bytes{1, 2}).keys.size(), 0u);
}

// A block of many melodies, as a build writes it (increasing ids) or an update does (scattered
// ids, out of order), read back through blockBounds.
TEST(ShapeIndex, ABlockGivesEachMelodyTheBoundOfItsNotes) {
    Draw draw{std::mt19937(5)};
    const bytes query = walk(draw, 20, 3);
    const ShapeQuery prepared = prepareShapeQuery(query);
    for (const bool scattered : {false, true}) {
        ShapeBlock block;
        std::vector<std::pair<std::int64_t, bytes>> melodies;
        for (int i = 0; i < 300; ++i) {
            bytes notes = walk(draw, static_cast<std::size_t>(draw(0, 80)), 3);
            if (i % 4 == 0) notes = nearCopy(draw, query, draw(0, 4));
            const std::int64_t id = scattered ? (i * 7919) % 300 * 100000 + 1 : i + 1;
            block.add(id, notes);
            melodies.emplace_back(id, notes);
        }
        std::vector<std::span<const std::uint8_t>> postings;
        for (const std::uint32_t key : prepared.keys) postings.push_back(block.postings(key));
        const std::vector<MelodyBound> bounds = blockBounds(prepared, postings);
        ASSERT_TRUE(std::is_sorted(bounds.begin(), bounds.end(),
                                   [](const MelodyBound& a, const MelodyBound& b) {
                                       return a.id < b.id;
                                   }));
        std::size_t near = 0;
        for (const auto& [id, notes] : melodies) {
            const auto found = std::find_if(bounds.begin(), bounds.end(),
                                            [&](const MelodyBound& b) { return b.id == id; });
            const int read = found == bounds.end() ? prepared.most : found->lower;
            EXPECT_EQ(read, shapeLowerBound(prepared, notes)) << "id " << id;
            EXPECT_LE(read, localDistance(query, notes)) << "id " << id;
            near += read < prepared.most;
        }
        EXPECT_GT(near, 60u);
    }
}

TEST(ShapeIndex, DamagedPostingsAreAnError) {
    const bytes query = {60, 62, 64, 65};
    const ShapeQuery prepared = prepareShapeQuery(query);
    const bytes damaged = {0x82};  // a varint cut short
    std::vector<std::span<const std::uint8_t>> postings(prepared.keys.size(), damaged);
    EXPECT_THROW(blockBounds(prepared, postings), DatabaseError);
}

}  // namespace
