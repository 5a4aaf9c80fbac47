#include "distance/shapeBound.h"

#include <algorithm>
#include <array>

namespace tindel::detail {

namespace {

constexpr std::size_t bucketCount = 4096;

// The bucket of the shape starting at s[p]: both intervals modulo 64.
std::size_t bucketAt(const std::uint8_t* s, std::size_t p) {
    const unsigned first = static_cast<unsigned>(s[p + 1] - s[p]) & 63u;
    const unsigned second = static_cast<unsigned>(s[p + 2] - s[p + 1]) & 63u;
    return (first << 6) | second;
}

}  // namespace

ShapeCounts countShapes(const std::uint8_t* a, std::size_t m) {
    ShapeCounts counts;
    counts.buckets.assign(bucketCount, 0);
    if (m < 3) return counts;
    counts.shapes = m - 2;
    for (std::size_t p = 0; p + 2 < m; ++p) {
        ++counts.buckets[bucketAt(a, p)];
    }
    return counts;
}

bool passageMayBeWithin(const ShapeCounts& pattern, std::size_t m, const std::uint8_t* b,
                        std::size_t n, long long d) {
    if (d < 0) return false;
    const long long needed = static_cast<long long>(pattern.shapes) - 3 * d;
    if (pattern.shapes == 0 || needed <= 0) return true;
    if (n < 3) return false;
    // A window of m + d symbols holds m + d - 2 shapes; all of b's when it is shorter.
    const std::size_t shapes = n - 2;
    const std::size_t window =
        std::min(shapes, static_cast<std::size_t>(static_cast<long long>(m) + d - 2));
    // The window's counts, and how many of the pattern's shapes it holds: sum over the buckets of
    // min(pattern's count, window's count), kept up as the window slides.
    std::array<std::uint32_t, bucketCount> inWindow{};
    long long held = 0;
    const std::uint32_t* wanted = pattern.buckets.data();
    for (std::size_t p = 0; p < shapes; ++p) {
        const std::size_t in = bucketAt(b, p);
        if (inWindow[in] < wanted[in]) ++held;
        ++inWindow[in];
        if (p >= window) {
            const std::size_t out = bucketAt(b, p - window);
            --inWindow[out];
            if (inWindow[out] < wanted[out]) --held;
        }
        if (held >= needed) return true;
    }
    return false;
}

}  // namespace tindel::detail
