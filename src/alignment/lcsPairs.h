// An optimal alignment of two byte sequences under one transposition: the matched position
// pairs of a longest common subsequence, found by divide and conquer in memory linear in the
// lengths. Positions are 0-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tindel::detail {

using alignedPairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The pairs (p, j) of one longest common subsequence of a[0..m) + t and b[0..n) (both only read),
// where p matches j when a[p] + t == b[j] as ints; strictly increasing in p and in j. Time
// proportional to m * n / 64 (plus n log n), memory to m + n.
alignedPairs lcsPairs(const std::uint8_t* a, std::size_t m, const std::uint8_t* b, std::size_t n,
                      int t);

}  // namespace tindel::detail
