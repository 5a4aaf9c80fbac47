#include "api/memoryGuard.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"
#include "structures/machineMemory.h"

namespace tindel::detail {

namespace {

// Entries of the match list of transposition t, origin and terminal included.
double entriesOf(const std::int64_t countA[256], const std::int64_t countB[256], int t) {
    double entries = 2;
    for (int c = 0; c < 256; ++c)
        if (c + t >= 0 && c + t <= 255)
            entries += static_cast<double>(countA[c]) * static_cast<double>(countB[c + t]);
    return entries;
}

void counts(Sequence s, std::int64_t out[256]) {
    std::fill(out, out + 256, 0);
    for (const std::uint8_t symbol : s) ++out[symbol];
}

std::string bytesText(double bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", bytes);
    return text;
}

}  // namespace

double peakBytes(const char* function, Method method, Sequence a, Sequence b) {
    const double m = static_cast<double>(a.size()), n = static_cast<double>(b.size());
    const double entry = sizeof(matchNode), node = 32;  // a tree node of the sparse sweep
    const bool gapLimited = std::strcmp(function, "gapLimitedDistance") == 0;
    const bool overTranspositions = std::strcmp(function, "transpositionInvariantDistance") == 0 ||
                                    std::strcmp(function, "searchOccurrences") == 0;
    double bytes = 2 * (m + n);  // the padded buffers and the caller's copies
    // A search's best distance at every end (8 bytes), the sparse one's distances of one
    // transposition (4) and the occurrences returned (16 each).
    if (std::strcmp(function, "searchOccurrences") == 0) bytes += 28 * n;
    if (method == Method::bitParallel) {
        // The masks; a search's kernel also keeps a distance per end for each of up to 16
        // transpositions at once, and their masks side by side.
        if (std::strcmp(function, "searchOccurrences") == 0) bytes += 64 * n + 256 * 32 * (m / 64 + 1);
        return bytes + 256 * 8 * (m / 64 + 1);
    }
    if (method == Method::dense) {
        // The table, with two rows and columns more for the gap-limited one; the list of
        // transposition 0 and the position index beside it for that one.
        const double frame = gapLimited ? 2 : 1;
        bytes += 4 * (m + frame) * (n + frame) + 8 * (m + frame);
        if (!gapLimited) return bytes;
    }
    std::int64_t countA[256], countB[256];
    counts(a, countA);
    counts(b, countB);
    if (overTranspositions && method != Method::dense) {
        // The lists of all transpositions, and the tree (sparse) of the longest one.
        double largest = 0;
        for (int t = -256; t <= 256; ++t) largest = std::max(largest, entriesOf(countA, countB, t));
        bytes += entry * (m * n + 2 * transpositionSlots) + 4096.0 * transpositionSlots;
        if (method == Method::sparse) bytes += node * largest;
        return bytes;
    }
    // The list of transposition 0, the position index (32 bytes a node) and the tree.
    const double listM = entriesOf(countA, countB, 0);
    bytes += entry * listM + 32 * m;
    if (method == Method::sparse) bytes += node * listM;
    return bytes;
}

void requireMemory(const char* function, Method method, Sequence a, Sequence b) {
    const double available = static_cast<double>(physicalMemory());
    const double needed = peakBytes(function, method, a, b);
    if (available > 0 && needed > available)
        throw callTooLarge(std::string("tindel::") + function + ": the call needs about " +
                           bytesText(needed) + " bytes of memory, the machine has " +
                           bytesText(available));
}

}  // namespace tindel::detail
