#include "structures/indelTable.h"

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstdint>

namespace {

// One row, cell by cell; a is A[i] + t, or -1 when that lies outside 0..255 and matches nothing.
void plainRow(const int* above, int* row, const unsigned char* B, int from, int n, int a) {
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
// w[j] = min(candidate[j] - j, w[j - 1]), which three shifts and minima resolve inside eight
// lanes, so that only one minimum per eight cells waits on the block before. The values are
// those of plainRow, cell for cell.
__attribute__((target("avx2"))) void wideRow(const int* above, int* row, const unsigned char* B,
                                             int n, int a) {
    const __m256i one = _mm256_set1_epi32(1);
    const __m256i two = _mm256_set1_epi32(2);
    const __m256i none = _mm256_set1_epi32(INT_MAX);
    const __m256i symbol = _mm256_set1_epi32(a);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i byOne = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    const __m256i byTwo = _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5);
    const __m256i byFour = _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3);
    const __m256i lastLane = _mm256_set1_epi32(7);

    __m256i carry = _mm256_set1_epi32(row[0]);  // w of the cell before the block, in every lane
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
        const __m256i column = _mm256_add_epi32(_mm256_set1_epi32(j), lanes);

        __m256i w = _mm256_sub_epi32(candidate, column);
        w = _mm256_min_epi32(
            w, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(w, byOne), none, 0x01));
        w = _mm256_min_epi32(
            w, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(w, byTwo), none, 0x03));
        w = _mm256_min_epi32(
            w, _mm256_blend_epi32(_mm256_permutevar8x32_epi32(w, byFour), none, 0x0F));
        w = _mm256_min_epi32(w, carry);
        carry = _mm256_permutevar8x32_epi32(w, lastLane);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + j), _mm256_add_epi32(w, column));
    }
    if (j <= n) plainRow(above, row, B, j, n, a);
}

bool hasWideRows() {
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
}

}  // namespace

void fillIndelTable(const unsigned char* A, const unsigned char* B, int m, int n, int** D, int t) {
    const bool wide = hasWideRows();
    for (int i = 1; i <= m; ++i) {
        // A[i] + t is formed once per row in 64 bits; outside 0..255 it matches no byte, which
        // -1 expresses without a per-cell range test.
        const int64_t shifted = static_cast<int64_t>(A[i]) + t;
        const int a = shifted >= 0 && shifted <= 255 ? static_cast<int>(shifted) : -1;
        if (wide)
            wideRow(D[i - 1], D[i], B, n, a);
        else
            plainRow(D[i - 1], D[i], B, 1, n, a);
    }
}

std::vector<unsigned char> padded(std::span<const std::uint8_t> sequence) {
    std::vector<unsigned char> buffer(sequence.size() + 2, 0);
    std::copy(sequence.begin(), sequence.end(), buffer.begin() + 1);
    return buffer;
}
