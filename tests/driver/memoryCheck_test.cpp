// The memory check's estimate against what a run really takes: the allocator's rounding of one
// allocation, and the peak resident size of whole runs of the built tindel.
#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "memoryCheck.h"
#include "driver/runTindel.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool ownAllocator = true;  // AddressSanitizer's allocator pads and tracks every block
#else
constexpr bool ownAllocator = false;
#endif

TEST(MemoryEstimate, CountsAnAllocationAsTheAllocatorHandsItOut) {
    if (ownAllocator) GTEST_SKIP() << "the sanitizer's allocator rounds differently";
    // Small requests, where the header and the rounding weigh most, and a few larger ones.
    for (int64_t bytes : {1, 8, 12, 16, 24, 25, 40, 41, 100, 1000, 4096, 100000}) {
        SCOPED_TRACE(bytes);
        void* block = std::malloc(static_cast<size_t>(bytes));
        ASSERT_NE(block, nullptr);
        // glibc's chunk: the usable bytes and the 8-byte size field in front of them.
        EXPECT_EQ(allocatedBytes(bytes), static_cast<int64_t>(malloc_usable_size(block)) + 8);
        std::free(block);
    }
}

std::string randomBytes(size_t length, int symbols, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    for (char& c : bytes) c = static_cast<char>(40 + generator() % symbols);
    return bytes;
}

// A random walk of pitches with steps -5..5, reflected into the 40 pitches 40..79.
std::string melodyBytes(size_t length, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(length, '\0');
    int pitch = 60;
    for (char& c : bytes) {
        pitch += static_cast<int>(generator() % 11) - 5;
        if (pitch < 40) pitch = 80 - pitch;
        if (pitch > 79) pitch = 158 - pitch;
        c = static_cast<char>(pitch);
    }
    return bytes;
}

// Small square runs, whose peak of a few megabytes shows every page counted that they never
// touch, and long against short runs, where the per-position allocations weigh most.
TEST(MemoryEstimate, LiesJustAboveThePeak) {
    if (ownAllocator) GTEST_SKIP() << "the sanitizer's allocator and shadow memory change the peak";
    const struct {
        const char* name;
        std::string a, b;
    } cases[] = {
        {"long A, one byte of B", randomBytes(400000, 64, 1), "X"},
        {"one byte of A, long B", "X", randomBytes(400000, 64, 2)},
        {"long A of one value, short B", std::string(50000, 'a'), std::string(10, 'a')},
        {"short A, long B", randomBytes(10, 16, 3), randomBytes(200000, 16, 4)},
        {"long A, empty B", randomBytes(400000, 64, 5), ""},
        {"300 x 300 over 4 symbols", randomBytes(300, 4, 6), randomBytes(300, 4, 7)},
        {"300 x 300 over 64 symbols", randomBytes(300, 64, 8), randomBytes(300, 64, 9)},
        {"300 x 300 of one value", std::string(300, 'a'), std::string(300, 'a')},
        {"600 x 600 melodies", melodyBytes(600, 10), melodyBytes(600, 11)},
        // Trees of a few hundred thousand nodes for seven transpositions one after the other.
        {"1000 x 1000 over 4 symbols", randomBytes(1000, 4, 12), randomBytes(1000, 4, 13)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> A(c.a.size() + 2, 0), B(c.b.size() + 2, 0);
        std::copy(c.a.begin(), c.a.end(), A.begin() + 1);
        std::copy(c.b.begin(), c.b.end(), B.begin() + 1);
        const double estimate = static_cast<double>(peakMemoryEstimate(
            A.data(), B.data(), static_cast<int>(c.a.size()), static_cast<int>(c.b.size())));
        // A k beyond |A| makes every position of B an occurrence: the longest occurrence list.
        const Outcome outcome =
            runTindel({"1000000", "5", writeFixture("a", c.a), writeFixture("b", c.b)});
        ASSERT_EQ(outcome.status, 1) << outcome.err;
        const double peak = 1024.0 * static_cast<double>(outcome.peakKiB);
        EXPECT_GE(estimate, peak);
        EXPECT_LE(estimate, 1.15 * peak);
    }
}

}  // namespace
