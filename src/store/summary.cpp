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
    if (query.pitches.empty() || histogram.empty()) return m + length;
    // The histogram bound per transposition t = item pitch - query pitch, at t + 255; only the
    // stretch between the least and the greatest t that can occur is cleared and searched,
    // since this runs once per melody of a collection.
    std::array<std::uint32_t, 511> shared;
    const int lowest = histogram.front() - query.pitches.back() + 255;
    int highest = lowest;
    for (std::size_t at = 0; at < histogram.size();) {
        const int pitch = histogram[at++];
        highest = pitch - query.pitches.front() + 255;
        while (at < histogram.size() && (histogram[at++] & 0x80) != 0) {
        }
    }
    std::fill(shared.begin() + lowest, shared.begin() + highest + 1, 0u);
    for (std::size_t at = 0; at < histogram.size();) {
        const int pitch = histogram[at++];
        std::uint32_t count = 0;
        for (int shift = 0; at < histogram.size() && shift < 32; shift += 7) {
            const std::uint8_t byte = histogram[at++];
            count |= static_cast<std::uint32_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) break;
        }
        std::uint32_t* row = shared.data() + (pitch + 255);
        for (std::size_t q = 0; q < query.pitches.size(); ++q)
            row[-static_cast<int>(query.pitches[q])] += std::min(count, query.counts[q]);
    }
    const long long lcs =
        *std::max_element(shared.begin() + lowest, shared.begin() + highest + 1);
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
