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

TEST(MemoryEstimate, LiesJustAboveThePeakOfLongAgainstShortRuns) {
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
