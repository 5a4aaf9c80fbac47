// A bound on the nearest passage that holds under every transposition at once, from shapes: three
// consecutive symbols taken as their two intervals, which no transposition changes.
//
// An alignment of a pattern of m symbols with a passage at indel distance d keeps, of the
// pattern's m - 2 shapes, all but at most 3 per deleted pattern symbol (the shapes holding it)
// and 2 per gap between two consecutive matched text symbols (the shapes holding both pattern
// symbols of the gap), and there are no more gaps than inserted symbols: so at least
// m - 2 - 3d of them appear among the passage's own shapes, and the passage, of at most m + d
// symbols, lies inside some window of m + d consecutive text symbols.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tindel::detail {

// The shapes of a sequence counted by bucket: each of its two intervals modulo 64, so that every
// shape with both intervals within -32..31 has a bucket of its own, and a farther one shares
// one. Shapes of one bucket count as alike, which only loosens the bound.
struct ShapeCounts {
    std::vector<std::uint32_t> buckets;  // 4096 counts
    std::size_t shapes = 0;              // m - 2, or 0 when m < 3
};
ShapeCounts countShapes(const std::uint8_t* a, std::size_t m);

// False only when no passage of b[0..n) lies within indel distance d of a + t under any t,
// a being the pattern of m symbols whose counts are `pattern` (countShapes): when d is small
// enough for the bound above to say anything (m - 2 - 3d > 0) and no window of m + d symbols of
// b (all of b when shorter) holds that many of a's shapes. Time proportional to n. Reads its
// inputs only.
bool passageMayBeWithin(const ShapeCounts& pattern, std::size_t m, const std::uint8_t* b,
                        std::size_t n, long long d);

}  // namespace tindel::detail
