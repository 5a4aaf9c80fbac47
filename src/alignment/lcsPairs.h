// An optimal alignment of two byte sequences under one transposition: the matched position
// pairs of a longest common subsequence, found by divide and conquer in memory linear in the
// lengths. Positions are 0-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "structures/cancel.h"

namespace tindel::detail {

using alignedPairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The pairs (p, j) of one longest common subsequence of a[0..m) + t and b[0..n) (both only read),
// where p matches j when a[p] + t == b[j] as ints; strictly increasing in p and in j. Time
// proportional to m * n / 64 (plus n log n), memory to m + n. Stops with detail::Cancelled, at
// the next step of the divide and conquer, once cancel is requested.
alignedPairs lcsPairs(const std::uint8_t* a, std::size_t m, const std::uint8_t* b, std::size_t n,
                      int t, const detail::Cancel& cancel = {});

}  // namespace tindel::detail
