#include "store/shapeIndex.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace tindel::detail {

namespace {

constexpr std::size_t keyCount = 1 << 16;

void putVarint(std::vector<std::uint8_t>& bytes, std::uint64_t value) {
    while (value >= 0x80) {
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

std::uint64_t zigzag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

std::int64_t unzigzag(std::uint64_t value) {
    return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Reads a varint at bytes[at], moving at past it; false at the end or for a damaged one.
bool getVarint(std::span<const std::uint8_t> bytes, std::size_t& at, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; at < bytes.size() && shift < 64; shift += 7) {
        const std::uint8_t byte = bytes[at++];
        value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (byte < 0x80) return true;
    }
    return false;
}

// A hit of query shape i on an item at diagonal o (item position minus i), packed so that
// hits sort by shape, then diagonal: i above bit 34, o + 2^16 below (positions are below 2^32,
// shapes below 2^10).
constexpr int diagonalBits = 34;
constexpr std::int64_t diagonalBias = 1 << 16;
std::uint64_t packHit(std::uint32_t shape, std::int64_t diagonal) {
    return static_cast<std::uint64_t>(shape) << diagonalBits |
           static_cast<std::uint64_t>(diagonal + diagonalBias);
}
long long hitShape(std::uint64_t hit) {
    return static_cast<long long>(hit >> diagonalBits);
}
long long hitDiagonal(std::uint64_t hit) {
    return static_cast<long long>(hit & ((std::uint64_t{1} << diagonalBits) - 1)) - diagonalBias;
}

// The fewest edits between two kept shapes g query shapes apart (g unkept between them) whose
// diagonals differ by delta (the later minus the earlier): a deleted query notes and b = a +
// delta inserted passage notes with 3a + 2b >= g, a + b at its least.
long long between(long long g, long long delta) {
    const long long a = std::max({0LL, -delta, (g - 2 * delta + 4) / 5});
    return 2 * a + delta;
}

// The fewest edits that leave u shapes unkept before the first kept shape or after the last.
long long outside(long long u) {
    return (u + 2) / 3;
}

}  // namespace

ShapeBlock::ShapeBlock() : lists_(keyCount) {}

void ShapeBlock::add(std::int64_t id, std::span<const std::uint8_t> notes) {
    for (std::size_t p = 0; p + 2 < notes.size(); ++p) {
        const std::uint32_t key = shapeKey(notes.data(), p);
        List& list = lists_[key];
        if (list.bytes.empty()) used_.push_back(key);
        const bool same = !list.bytes.empty() && list.lastId == id;
        putVarint(list.bytes, zigzag(same ? 0 : id - list.lastId));
        putVarint(list.bytes, same ? p - list.lastPosition : p);
        list.lastId = id;
        list.lastPosition = p;
    }
}

std::vector<std::uint32_t> ShapeBlock::keys() const {
    std::vector<std::uint32_t> sorted = used_;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

void ShapeBlock::write(Database& database) {
    if (used_.empty()) return;
    const std::int64_t block = database.integer("SELECT coalesce(max(block), 0) + 1 FROM shapes");
    Statement insert(database, "INSERT INTO shapes (block, shape, postings) VALUES (?, ?, ?)");
    // In key order: the rows go to the end of the table's tree, in its order.
    for (const std::uint32_t key : keys()) {
        insert.bind(1, block).bind(2, static_cast<std::int64_t>(key)).bindBlob(3, lists_[key].bytes);
        insert.run();
        lists_[key] = List{};
    }
    used_.clear();
}

void createShapeTable(Database& database) {
    database.exec(
        "CREATE TABLE IF NOT EXISTS shapes (block INTEGER NOT NULL, shape INTEGER NOT NULL, "
        "postings BLOB NOT NULL, PRIMARY KEY (block, shape)) WITHOUT ROWID");
}

void indexStoredShapes(Database& database) {
    createShapeTable(database);
    database.exec("DELETE FROM shapes");
    ShapeBlock block;
    std::size_t inBlock = 0;
    Statement rows(database, "SELECT id, notes FROM melodies WHERE notes IS NOT NULL ORDER BY id");
    while (rows.step()) {
        block.add(rows.integer(0), rows.blob(1));
        if (++inBlock == melodiesPerShapeBlock) {
            block.write(database);
            inBlock = 0;
        }
    }
    block.write(database);
}

ShapeQuery prepareShapeQuery(Sequence query) {
    ShapeQuery prepared;
    const std::size_t m = query.size();
    if (m < 3) return prepared;
    const std::size_t s = m - 2;
    prepared.shapes = s;
    prepared.most = static_cast<int>((s + 2) / 3);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byKey;
    for (std::size_t i = 0; i < s; ++i)
        byKey.emplace_back(shapeKey(query.data(), i), static_cast<std::uint32_t>(i));
    std::sort(byKey.begin(), byKey.end());
    for (const auto& [key, position] : byKey) {
        if (prepared.keys.empty() || prepared.keys.back() != key) {
            prepared.keys.push_back(key);
            prepared.positions.emplace_back();
        }
        prepared.positions.back().push_back(position);
    }
    return prepared;
}

namespace {

// The bound of one item from its hits, sorted: the least cost of a chain of hits, at most most.
// Hits are taken shape by shape; a hit's cost is the least over a fresh start (outside(i)) and
// the links of earlier shapes. Links that cannot help are left out, which changes no cost:
//  - a link of cost c at shape j, later extended over g shapes, costs at least c + ceil(g / 3)
//    (between(g, delta) >= g / 3), and a fresh start at i = j + 1 + g costs
//    ceil(i / 3) <= ceil(g / 3) + outside(j + 1): so a link with c >= outside(j + 1) never beats
//    a fresh start;
//  - nor one with c + ceil(g / 3) >= most, nor a move of |delta| >= most - c (between(g, delta)
//    >= |delta|), since no cost below most would come of it.
int chainBound(std::span<const std::uint64_t> hits, long long s, int most,
               std::vector<ShapeLink>& links, std::vector<ShapeLink>& added) {
    long long lower = most;
    links.clear();
    for (std::size_t h = 0; h < hits.size();) {
        const long long i = hitShape(hits[h]);
        // The links still of use at shape i.
        std::size_t kept = 0;
        for (const ShapeLink& link : links)
            if (link.cost + outside(i - link.shape - 1) < most) links[kept++] = link;
        links.resize(kept);
        added.clear();
        for (; h < hits.size() && hitShape(hits[h]) == i; ++h) {
            const long long o = hitDiagonal(hits[h]);
            long long best = outside(i);
            for (const ShapeLink& link : links) {
                const long long delta = o - link.diagonal;
                if (link.cost + (delta < 0 ? -delta : delta) >= best) continue;
                best = std::min(best, link.cost + between(i - link.shape - 1, delta));
            }
            lower = std::min(lower, best + outside(s - 1 - i));
            if (best < outside(i + 1) && best < most) added.push_back({i, o, best});
        }
        links.insert(links.end(), added.begin(), added.end());
    }
    return static_cast<int>(lower);
}

}  // namespace

void decodePostings(std::uint32_t k, std::span<const std::uint8_t> bytes,
                    std::vector<ShapeEntry>& entries) {
    std::int64_t id = 0;
    std::uint64_t position = 0, delta = 0, step = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const bool started = at > 0;
        if (!getVarint(bytes, at, delta) || !getVarint(bytes, at, step))
            throw DatabaseError("damaged shape postings", 0);
        const std::int64_t move = unzigzag(delta);
        position = move == 0 && started ? position + step : step;
        id += move;
        entries.push_back({id, k, static_cast<std::uint32_t>(position)});
    }
}

std::vector<MelodyBound> entryBounds(const ShapeQuery& query, BoundScratch& scratch, int cap) {
    std::vector<MelodyBound> bounds;
    const std::vector<ShapeEntry>& entries = scratch.entries;
    if (entries.empty()) return bounds;
    std::int64_t lowest = INT64_MAX, highest = INT64_MIN;
    for (const ShapeEntry& each : entries) {
        lowest = std::min(lowest, each.id);
        highest = std::max(highest, each.id);
    }
    // The entries by id, each melody's in the order read (by key, then position): counted into
    // place when the ids are close together (a block of a build), sorted otherwise (a block of
    // an update).
    const std::uint64_t span = static_cast<std::uint64_t>(highest - lowest) + 1;
    std::vector<ShapeEntry>& byId = scratch.byId;
    byId.resize(entries.size());
    if (span <= 4 * entries.size() + 1024) {
        std::vector<std::uint32_t>& starts = scratch.starts;
        starts.assign(span + 1, 0);
        for (const ShapeEntry& each : entries) ++starts[static_cast<std::size_t>(each.id - lowest) + 1];
        for (std::size_t i = 1; i <= span; ++i) starts[i] += starts[i - 1];
        for (const ShapeEntry& each : entries)
            byId[starts[static_cast<std::size_t>(each.id - lowest)]++] = each;
    } else {
        byId = entries;
        std::stable_sort(byId.begin(), byId.end(),
                         [](const ShapeEntry& a, const ShapeEntry& b) { return a.id < b.id; });
    }
    const auto s = static_cast<long long>(query.shapes);
    // A melody's hits by shape, then diagonal: a shape's hits all come from its one key, read in
    // increasing position, so counting them into place by shape is enough for short queries.
    const bool counted = query.shapes <= 64;
    std::vector<std::uint64_t>& hits = scratch.hits;
    std::vector<std::uint64_t>& unsorted = scratch.unsorted;
    std::vector<std::uint32_t> perShape(query.shapes + 1);
    for (std::size_t first = 0; first < byId.size();) {
        std::size_t last = first;
        unsorted.clear();
        for (; last < byId.size() && byId[last].id == byId[first].id; ++last)
            for (const std::uint32_t i : query.positions[byId[last].key])
                unsorted.push_back(packHit(i, static_cast<std::int64_t>(byId[last].position) - i));
        if (counted) {
            std::fill(perShape.begin(), perShape.end(), 0);
            for (const std::uint64_t hit : unsorted) ++perShape[static_cast<std::size_t>(hitShape(hit)) + 1];
            for (std::size_t i = 1; i <= query.shapes; ++i) perShape[i] += perShape[i - 1];
            hits.resize(unsorted.size());
            for (const std::uint64_t hit : unsorted)
                hits[perShape[static_cast<std::size_t>(hitShape(hit))]++] = hit;
        } else {
            hits = unsorted;
            std::sort(hits.begin(), hits.end());
        }
        const int lower = chainBound(hits, s, cap, scratch.links, scratch.added);
        if (lower < cap) bounds.push_back({byId[first].id, lower});
        first = last;
    }
    return bounds;
}

std::vector<MelodyBound> blockBounds(const ShapeQuery& query,
                                     std::span<const std::span<const std::uint8_t>> postings) {
    BoundScratch scratch;
    for (std::size_t k = 0; k < query.keys.size() && k < postings.size(); ++k)
        decodePostings(static_cast<std::uint32_t>(k), postings[k], scratch.entries);
    return entryBounds(query, scratch, query.most);
}

int shapeLowerBound(const ShapeQuery& query, Sequence item) {
    ShapeBlock block;
    block.add(1, item);
    std::vector<std::span<const std::uint8_t>> postings;
    for (const std::uint32_t key : query.keys) postings.push_back(block.postings(key));
    const std::vector<MelodyBound> bounds = blockBounds(query, postings);
    return bounds.empty() ? query.most : bounds.front().lower;
}

}  // namespace tindel::detail
