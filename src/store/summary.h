// The per-melody summary of the candidate index for the global and normalized measures: the
// melody's pitch histogram, stored beside its length, from which a lower bound on d_ID^t to a
// query follows without the notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ranking/ranking.h"

namespace tindel::detail {

// The histogram of melody as stored: for each pitch that occurs, in increasing order, the
// pitch byte and its count in seven-bit groups, the lowest first, the high bit set on all but
// the last (one byte below 128).
std::vector<std::uint8_t> encodeHistogram(Sequence melody);

// A query's histogram, sparse, for bounds against many stored ones.
struct QueryHistogram {
    std::size_t length = 0;
    std::vector<std::uint8_t> pitches;
    std::vector<std::uint32_t> counts;
};
QueryHistogram queryHistogram(Sequence query);

// A lower bound on d_ID^t(query, item) for an item of length n whose stored histogram is
// histogram: m + n - 2 * max over t of sum over pitches p of min(query count of p, item count of
// p + t), which also bounds it below by |m - n|. Reads its inputs only.
long long distanceLowerBound(const QueryHistogram& query, std::size_t n,
                             std::span<const std::uint8_t> histogram);

// Whether an item of length n whose d_ID^t is at least lower can still be kept against bar
// (rank before it or tie) under the global or normalized measure.
bool mayReach(long long lower, std::size_t m, std::size_t n, const Score& bar, Measure measure);

}  // namespace tindel::detail
