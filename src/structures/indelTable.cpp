#include "structures/indelTable.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TINDEL_WIDE_ROWS 1
#endif

#include <algorithm>
#include <climits>
#include <cstdint>

namespace tindel::detail {

void plainIndelRow(const int* above, int* row, const unsigned char* B, int from, int n, int a) {
    int left = row[from - 1];
    for (int j = from; j <= n; ++j) {
        // The mismatch cost 2 comes from the comparison itself, so the loop has no data branch.
        const int diagonal = above[j - 1] + (static_cast<int>(a != B[j]) << 1);
        left = std::min(std::min(diagonal, above[j] + 1), left + 1);
        row[j] = left;
    }
}

// The same row, eight cells at a time. Cell by cell, every cell waits for its left neighbour;
// here the two candidates from the row above are taken for eight cells at once, and the left
// neighbour's +1 chain becomes a prefix minimum: with w[j] = D[i][j] - j,
// w[j] = min(candidate[j] - j, w[j - 1]), resolved inside each half of the eight lanes by two
// in-lane shifts and across the halves by one lane swap, so that only one minimum per eight
// cells waits on the block before. (Shifts across all eight lanes would take the one slow
// shuffle unit of the processor four times per block, which bounded the row.) The values are
// those of plainIndelRow, cell for cell.
#if defined(TINDEL_WIDE_ROWS)
__attribute__((target("avx2"))) void wideIndelRow(const int* above, int* row,
                                                  const unsigned char* B, int n, int a) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i two = _mm256_set1_epi32(2);
    const __m256i eight = _mm256_set1_epi32(8);
    const __m256i none = _mm256_set1_epi32(INT_MAX);
    const __m256i symbol = _mm256_set1_epi32(a);

    __m256i carry = _mm256_set1_epi32(row[0]);  // w of the cell before the block, in every lane
    __m256i column = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);  // j of each lane
    int j = 1;
    for (; j + 7 <= n; j += 8) {
        const __m256i up = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + j));
        const __m256i diagonal =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + j - 1));
        const __m256i symbols =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(B + j)));
        const __m256i cost = _mm256_andnot_si256(_mm256_cmpeq_epi32(symbols, symbol), two);
        const __m256i candidate =
            _mm256_min_epi32(_mm256_add_epi32(diagonal, cost), _mm256_add_epi32(up, one));

        __m256i w = _mm256_sub_epi32(candidate, column);
        // Within each half of four lanes: shifted by one lane, then by two, INT_MAX coming in.
        w = _mm256_min_epi32(w, _mm256_alignr_epi8(w, none, 12));
        w = _mm256_min_epi32(w, _mm256_alignr_epi8(w, none, 8));
        // The last lane of the lower half into every lane of the upper half.
        const __m256i lowLast = _mm256_shuffle_epi32(w, 0xFF);
        w = _mm256_min_epi32(w, _mm256_permute2x128_si256(lowLast, none, 0x02));
        // The block's own minimum, in every lane, is taken before the carry comes in, so that
        // the chain from block to block is a single minimum.
        const __m256i highLast = _mm256_shuffle_epi32(w, 0xFF);
        const __m256i blockMin = _mm256_permute2x128_si256(highLast, highLast, 0x11);
        w = _mm256_min_epi32(w, carry);
        carry = _mm256_min_epi32(carry, blockMin);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), _mm256_add_epi32(w, column));
        column = _mm256_add_epi32(column, eight);
    }
    if (j <= n) plainIndelRow(above, row, B, j, n, a);
}

bool hasWideIndelRows() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}
#else
// Elsewhere the rows are the plain ones.
void wideIndelRow(const int* above, int* row, const unsigned char* B, int n, int a) {
    plainIndelRow(above, row, B, 1, n, a);
}

bool hasWideIndelRows() { return false; }
#endif

void fillIndelTable(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t) {
    const bool wide = hasWideIndelRows();
    for (int i = 1; i <= m; ++i) {
        // A[i] + t is formed once per row in 64 bits; outside 0..255 it matches no byte, which
        // -1 expresses without a per-cell range test.
        const int64_t shifted = static_cast<int64_t>(A[i]) + t;
        const int a = shifted >= 0 && shifted <= 255 ? static_cast<int>(shifted) : -1;
        if (wide)
            wideIndelRow(D[i - 1], D[i], B, n, a);
        else
            plainIndelRow(D[i - 1], D[i], B, 1, n, a);
    }
}

std::vector<unsigned char> padded(std::span<const std::uint8_t> sequence) {
    std::vector<unsigned char> buffer(sequence.size() + 2, 0);
    std::copy(sequence.begin(), sequence.end(), buffer.begin() + 1);
    return buffer;
}

}  // namespace tindel::detail
