#include "store/summary.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tindel::detail {

std::vector<std::uint8_t> encodeHistogram(Sequence melody) {
    std::array<std::uint32_t, 256> counts{};
    for (const std::uint8_t pitch : melody) ++counts[pitch];
    std::vector<std::uint8_t> bytes;
    for (int pitch = 0; pitch < 256; ++pitch) {
        std::uint32_t count = counts[pitch];
        if (count == 0) continue;
        bytes.push_back(static_cast<std::uint8_t>(pitch));
        // Seven bits at a time, the lowest first, the high bit set on all but the last.
        for (; count >= 0x80; count >>= 7) bytes.push_back(static_cast<std::uint8_t>(count | 0x80));
        bytes.push_back(static_cast<std::uint8_t>(count));
    }
    return bytes;
}

QueryHistogram queryHistogram(Sequence query) {
    std::array<std::uint32_t, 256> counts{};
    for (const std::uint8_t pitch : query) ++counts[pitch];
    QueryHistogram histogram;
    histogram.length = query.size();
    for (int pitch = 0; pitch < 256; ++pitch)
        if (counts[pitch] != 0) {
            histogram.pitches.push_back(static_cast<std::uint8_t>(pitch));
            histogram.counts.push_back(counts[pitch]);
        }
    return histogram;
}

long long distanceLowerBound(const QueryHistogram& query, std::size_t n,
                             std::span<const std::uint8_t> histogram) {
    const long long m = static_cast<long long>(query.length);
    const long long length = static_cast<long long>(n);
    // The histogram bound per transposition t = item pitch - query pitch, at t + 255.
    std::array<std::uint64_t, 511> shared{};
    for (std::size_t at = 0; at < histogram.size();) {
        const int pitch = histogram[at++];
        std::uint32_t count = 0;
        for (int shift = 0; at < histogram.size() && shift < 32; shift += 7) {
            const std::uint8_t byte = histogram[at++];
            count |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) break;
        }
        for (std::size_t q = 0; q < query.pitches.size(); ++q)
            shared[static_cast<std::size_t>(pitch - query.pitches[q] + 255)] +=
                std::min(count, query.counts[q]);
    }
    const long long lcs = static_cast<long long>(*std::max_element(shared.begin(), shared.end()));
    return std::max(m + length - 2 * lcs, std::llabs(m - length));
}

bool mayReach(long long lower, std::size_t m, std::size_t n, const Score& bar, Measure measure) {
    if (measure == Measure::global) return lower <= bar.distance;
    // lower / (m + n) <= distance / (queryLength + itemLength), as fractions; two empty
    // sequences count as 0.
    const unsigned long long length = m + n;
    const unsigned long long barLength = bar.queryLength + bar.itemLength;
    if (length == 0) return true;
    if (barLength == 0) return lower == 0;
    return static_cast<unsigned long long>(lower) * barLength <=
           static_cast<unsigned long long>(bar.distance) * length;
}

}  // namespace tindel::detail
