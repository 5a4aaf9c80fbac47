// The candidate index of the local and occurrences measures: postings of the melodies' shapes
// (three consecutive notes taken as their two intervals, which no transposition changes), each
// with the melody's id and the shape's position, kept in blocks (one per transaction of a
// build) in the table `shapes` (docs/collection-schema.md); and the lower bound on the local
// distance that a query draws from them for each melody without reading its notes.
//
// The bound. Let the query have m notes and s = m - 2 shapes, the i-th made of notes i, i+1,
// i+2. Take a passage of an item at local distance d from the query + t, and an alignment that
// realises d: D query notes deleted, I passage notes inserted, d = D + I, the other notes
// matched in pairs (i, j). Call query shape i kept when its three notes are matched to three
// consecutive passage notes j, j+1, j+2; then the item's shape at j equals it (the
// transposition cancels in the intervals): a hit of shape i on the diagonal o = j - i. The
// notes of a kept shape are free of edits, so every edit (a deleted query note, or a run of
// inserted notes between two matched ones) lies before the first kept shape, after the last,
// or between two consecutive ones, and
//  - an unkept shape holds an edit of its own stretch: a deleted note (which is in at most 3
//    shapes) or a run of inserted notes (which breaks at most 2, those holding both of its
//    neighbours);
//  - between kept shapes i1 < i2 on diagonals o1, o2, the a notes deleted and the b inserted
//    move the diagonal by b - a = o2 - o1, and 3a + 2b >= g, the g = i2 - i1 - 1 unkept shapes
//    between them: so they cost a + b >= between(g, o2 - o1), the least 2a + (o2 - o1) with
//    a >= max(0, o1 - o2) and 5a >= g - 2(o2 - o1);
//  - before the first kept shape i1 the u = i1 unkept shapes cost at least ceil(u / 3), and so
//    do the u = s - 1 - i2 after the last, i2.
// So d is at least the cost of the chain of its kept shapes, which are hits: the bound of an
// item is the least cost of any chain of its hits (increasing in i), ceil(s / 3) for the empty
// chain, found by one pass over the hits sorted by shape. It never exceeds the true distance.
// (It is stronger than a count of shared shapes per window or per band of diagonals: hits on
// unrelated diagonals cost their distance apart, and a lone hit costs what it leaves unkept on
// both sides.) Shapes whose intervals agree modulo 256 share a key and count as alike, and
// postings of an earlier version of a melody (left in older blocks by updates) add hits: both
// only add chains, which lowers the bound and keeps it below the distance.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ranking/ranking.h"
#include "sqlite/database.h"

namespace tindel::detail {

// The key of the shape that starts at notes[p]: its two intervals, each modulo 256.
inline std::uint32_t shapeKey(const std::uint8_t* notes, std::size_t p) {
    const auto first = static_cast<std::uint8_t>(notes[p + 1] - notes[p]);
    const auto second = static_cast<std::uint8_t>(notes[p + 2] - notes[p + 1]);
    return static_cast<std::uint32_t>(first) << 8 | second;
}

// The postings of one block as a build gathers them, one melody at a time: per key, the
// entries (id, position) in the order added, each as varint(zigzag(id - the key's previous
// id)) then varint(position - the previous position when the id is the same, else position).
class ShapeBlock {
public:
    ShapeBlock();
    // Adds the shapes of the melody of the given id (none for fewer than 3 notes).
    void add(std::int64_t id, std::span<const std::uint8_t> notes);
    bool empty() const { return used_.empty(); }
    // Writes the block into the table `shapes` as the next block (in the caller's
    // transaction), and empties it. Throws DatabaseError.
    void write(Database& database);
    // The keys used, in increasing order, and the postings of each (for the tests).
    std::vector<std::uint32_t> keys() const;
    std::span<const std::uint8_t> postings(std::uint32_t key) const { return lists_[key].bytes; }

private:
    struct List {
        std::vector<std::uint8_t> bytes;
        std::int64_t lastId = 0;
        std::uint64_t lastPosition = 0;
    };
    std::vector<List> lists_;  // by key
    std::vector<std::uint32_t> used_;
};

// The melodies of a block at most: a first pass decodes a block's postings of the query's shapes
// at a time, on each worker, so that blocks bound its memory and share out its work.
inline constexpr std::size_t melodiesPerShapeBlock = 2000;

// The table of postings, made when missing. Throws DatabaseError.
void createShapeTable(Database& database);
// The postings of every melody stored (its rows in the layout of version 3), written into the
// table (emptied first) in blocks, in the caller's transaction: the upgrade of a collection of
// schema version 1. Throws DatabaseError.
void indexStoredShapes(Database& database);

// A query as the bound reads it: its shapes by key.
struct ShapeQuery {
    std::size_t shapes = 0;  // s = m - 2
    int most = 0;            // ceil(s / 3): the bound of a melody that shares no shape
    std::vector<std::uint32_t> keys;                   // distinct, increasing
    std::vector<std::vector<std::uint32_t>> positions;  // the query's positions of keys[k]
};
// For a query of at least 3 notes (and at most 767, so that the bounds fit a byte).
ShapeQuery prepareShapeQuery(Sequence query);

// A melody's lower bound on the local distance to the query (below query.most).
struct MelodyBound {
    std::int64_t id = 0;
    int lower = 0;
};
// The bounds of the melodies of one block with at least one hit that brings the bound below
// query.most, in increasing order of id, from the block's postings of query.keys (postings[k]
// for keys[k], empty when the block has none). Reads its inputs only; throws DatabaseError for
// postings that do not decode.
std::vector<MelodyBound> blockBounds(const ShapeQuery& query,
                                     std::span<const std::span<const std::uint8_t>> postings);

// The same in two steps, so that postings are decoded straight from the rows that hold them:
// decodePostings appends the entries of postings of query.keys[k] to entries; entryBounds bounds
// the melodies of scratch.entries (one block's), with scratch's other vectors as room to work in
// (kept by the caller from block to block, which spares an allocation per block).
struct ShapeEntry {
    std::int64_t id;
    std::uint32_t key;  // k
    std::uint32_t position;
};
struct ShapeLink {
    long long shape, diagonal, cost;
};
struct BoundScratch {
    std::vector<ShapeEntry> entries, byId;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint64_t> hits, unsorted;
    std::vector<ShapeLink> links, added;
};
void decodePostings(std::uint32_t k, std::span<const std::uint8_t> postings,
                    std::vector<ShapeEntry>& entries);
// Only the bounds below cap (at most query.most) are told: the pass is quicker the lower cap.
std::vector<MelodyBound> entryBounds(const ShapeQuery& query, BoundScratch& scratch, int cap);

// The bound of one item, through a block of its own (for the tests).
int shapeLowerBound(const ShapeQuery& query, Sequence item);

}  // namespace tindel::detail
