// Fuzzes the whole computation on short sequences: every distance and search function against
// the others and against the plain table references, aborting on the first disagreement.
//
// Input layout: byte 0 picks k, byte 1 alpha, byte 2 the alphabets of A and B, byte 3 the length
// of A; the remaining bytes are A's symbols and then B's (at most 48 each, so that one execution
// with all 511 possible transpositions stays in the milliseconds).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "distance/bitParallel.h"
#include "distance/denseGapLimited.h"
#include "distance/denseIndel.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "distance/sparseGapLimited.h"
#include "matches/allTranspositions.h"
#include "matches/matchList.h"
#include "reference/indelReference.h"
#include "reference/searchReference.h"
#include "search/denseSearch.h"
#include "search/occurrences.h"
#include "search/sparseSearch.h"

namespace {

constexpr int maxLength = 48;

void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "pipeline_fuzz: %s\n", what);
    std::abort();
}

// Small operands mostly (the interesting range for sequences of at most 48 symbols), and the
// extremes that the command line can produce for the top 16 byte values.
int operand(uint8_t byte) {
    static const int extremes[16] = {INT_MIN,        INT_MIN + 1, -1000000000, -65536,
                                     -1000,          -129,        -65,         64,
                                     100,            1000,        65536,       1000000000,
                                     INT_MAX - 200,  INT_MAX - 2, INT_MAX - 1, INT_MAX};
    return byte >= 0xF0 ? extremes[byte - 0xF0] : static_cast<int>(byte) - 16;
}

// Maps raw bytes onto a small alphabet placed low (0 included), high (255 included) or in the
// middle, or keeps them raw (all 256 values).
unsigned char symbol(uint8_t raw, int alphabet, int base) {
    return alphabet == 256 ? raw : static_cast<unsigned char>(base + raw % alphabet);
}

int alphabetBase(int alphabet, int which) {
    if (alphabet == 256) return 0;
    const int bases[4] = {0, 256 - alphabet, 100, 200 - alphabet};
    return bases[which & 3];
}

// Every slot ordered as a match list must be: origin, pairs by posB ascending and posA
// descending within a column, inside 1..m x 1..n, each matching under t, then the terminal.
void checkList(const matchList* list, const std::vector<unsigned char>& A,
               const std::vector<unsigned char>& B, int m, int n, int t, int64_t* matches) {
    require(list->head->posA == 0 && list->head->posB == 0, "origin entry is not (0, 0)");
    require(list->tail->posA == m + 1 && list->tail->posB == n + 1 && list->tail->next == nullptr,
            "terminal entry is not (m + 1, n + 1)");
    int lastA = 0, lastB = 0;
    for (const matchNode* e = list->head->next; e != list->tail; e = e->next) {
        require(e != nullptr, "list ends before its terminal");
        require(e->posA >= 1 && e->posA <= m && e->posB >= 1 && e->posB <= n,
                "match entry out of range");
        require(static_cast<int>(A[e->posA]) + t == B[e->posB], "entry does not match");
        require(e->posB > lastB || (e->posB == lastB && e->posA < lastA), "list order broken");
        lastA = e->posA;
        lastB = e->posB;
        ++*matches;
    }
}

std::vector<int> positions(const occList* list, int n) {
    std::vector<int> result;
    for (const occNode* node = list->head->next; node != nullptr; node = node->next) {
        require(node->position >= 1 && node->position <= n, "occurrence outside 1..n");
        require(result.empty() || result.back() < node->position, "occurrences not increasing");
        result.push_back(node->position);
    }
    require(list->tail->next == nullptr, "occurrence list tail has a successor");
    return result;
}

// Fills every cell with a value that spoils any result read before it is written.
void poison(int** D, int m, int n) {
    for (int r = 0; r < m + 2; ++r)
        for (int c = 0; c < n + 2; ++c) D[r][c] = INT_MIN;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto byteAt = [&](size_t i) -> uint8_t { return i < size ? data[i] : 0; };
    const int k = operand(byteAt(0));
    const int alpha = operand(byteAt(1));
    static const int alphabets[8] = {256, 1, 2, 3, 4, 8, 16, 256};
    const uint8_t mode = byteAt(2);
    const int alphabet = alphabets[mode & 7];
    const int baseA = alphabetBase(alphabet, mode >> 3);
    const int baseB = alphabetBase(alphabet, mode >> 5);
    const size_t body = size > 4 ? size - 4 : 0;
    const int m = static_cast<int>(std::min<size_t>(byteAt(3) % (maxLength + 1), body));
    const int n = static_cast<int>(std::min<size_t>(body - m, maxLength));

    // Sequence buffers as readFile builds them: symbols at 1..L, zero at both ends.
    std::vector<unsigned char> A(m + 2, 0), B(n + 2, 0);
    for (int p = 1; p <= m; ++p) A[p] = symbol(data[4 + p - 1], alphabet, baseA);
    for (int j = 1; j <= n; ++j) B[j] = symbol(data[4 + m + j - 1], alphabet, baseB);
    const std::vector<int> a(A.begin() + 1, A.end() - 1), b(B.begin() + 1, B.end() - 1);

    integerList Sigma[256];
    matchList M;
    const int64_t listed = preProcess(A.data(), B.data(), m, n, &M, Sigma, 0);
    int64_t matches0 = 0;
    checkList(&M, A, B, m, n, 0, &matches0);
    int64_t equalPairs = 0;
    for (int p = 1; p <= m; ++p)
        for (int j = 1; j <= n; ++j) equalPairs += A[p] == B[j];
    require(listed == 1 + equalPairs && matches0 == equalPairs, "|M| is not 1 + the equal pairs");

    matchList* Mt = new matchList[transpositionSlots];
    preProcessAllTranspositions(A.data(), B.data(), m, n, Mt);
    int64_t allMatches = 0;
    for (int i = 0; i < transpositionSlots; ++i) checkList(&Mt[i], A, B, m, n, i - 256, &allMatches);
    require(allMatches == static_cast<int64_t>(m) * n, "the slots do not hold m * n pairs");
    require(!holdsMatch(&Mt[0]) && !holdsMatch(&Mt[512]), "slot -256 or 256 holds a match");
    {
        const matchNode* x = M.head;
        const matchNode* y = Mt[256].head;
        for (; x != nullptr && y != nullptr; x = x->next, y = y->next)
            require(x->posA == y->posA && x->posB == y->posB, "slot 0 differs from M");
        require(x == nullptr && y == nullptr, "slot 0 and M differ in length");
    }

    int** D = new int*[m + 2];
    for (int r = 0; r < m + 2; ++r) D[r] = new int[n + 2];

    // Transposition 0: the three indel distances and the two gap-limited ones.
    const int sparse0 = processSparse(m, n, &M);
    const int fast0 = processSparseFast(m, n, &M);
    poison(D, m, n);
    const int dense0 = processDP(A.data(), B.data(), m, n, D, 0);
    require(sparse0 == fast0 && fast0 == dense0, "d_ID at t = 0 differs between the methods");
    require(dense0 == referenceIndel(a, b, 0), "d_ID at t = 0 differs from the reference");

    const int sparseAlpha = processSparseAlpha(B.data(), m, n, &M, Sigma, alpha);
    poison(D, m, n);
    const int denseAlpha = processDPAlpha(m, n, &M, D, alpha);
    require(sparseAlpha == denseAlpha, "d_ID^alpha differs between the sparse and dense method");
    // The reference's state table grows with alpha squared; only small cases are compared.
    const int64_t window = std::min<int64_t>(std::max(alpha, 0), maxLength) + 1;
    const int64_t referenceCells = static_cast<int64_t>(m + 1) * (n + 1) * window * window;
    if (alpha < 0 || alpha >= std::max(m, n) || referenceCells <= 200000)
        require(denseAlpha == referenceGapLimited(a, b, alpha), "d_ID^alpha differs from the reference");

    // All transpositions: per slot the three distances agree with the reference, so do the minima.
    int leastFast = INT_MAX, leastSparse = INT_MAX, leastDense = INT_MAX, leastReference = INT_MAX;
    for (int i = 0; i < transpositionSlots; ++i) {
        if (!holdsMatch(&Mt[i])) continue;
        const int t = i - 256;
        const int fast = processSparseFast(m, n, &Mt[i]);
        const int sparse = processSparse(m, n, &Mt[i]);
        poison(D, m, n);
        const int dense = processDP(A.data(), B.data(), m, n, D, t);
        const int reference = referenceIndel(a, b, t);
        require(fast == reference && sparse == reference && dense == reference,
                "d_ID(A + t, B) differs between the methods or from the reference");
        if (fast <= leastFast) leastFast = fast;
        if (sparse <= leastSparse) leastSparse = sparse;
        if (dense <= leastDense) leastDense = dense;
        if (reference <= leastReference) leastReference = reference;
    }
    require(leastFast == leastSparse && leastSparse == leastDense && leastDense == leastReference,
            "d_ID^t differs between the methods");
    require((leastDense == INT_MAX) == (m == 0 || n == 0), "d_ID^t is infinite exactly when a side is empty");

    // The bit-parallel kernel: per slot with a match the sparse-fast distance; over all slots the
    // least distance, its transposition by the tie rule (least |t|, then the lower t), and the
    // minLcs cut at and just above the best LCS.
    {
        const unsigned char* a0 = A.data() + 1;
        const unsigned char* b0 = B.data() + 1;
        const bitMasks masks = makeBitMasks(a0, static_cast<size_t>(m));
        const auto preferred = [](int t, int other) {
            return std::abs(t) != std::abs(other) ? std::abs(t) < std::abs(other) : t < other;
        };
        int least = m + n, leastT = 0;
        for (int i = 0; i < transpositionSlots; ++i) {
            if (!holdsMatch(&Mt[i])) continue;
            const int t = i - 256;
            const int lcs = static_cast<int>(bitParallelLcs(masks, b0, n, t));
            const int distance = processSparseFast(m, n, &Mt[i]);
            require(m + n - 2 * lcs == distance, "bit-parallel d_ID(A + t, B) differs");
            if (distance < least || (distance == least && preferred(t, leastT))) {
                least = distance;
                leastT = t;
            }
        }
        const bestTransposition best = bitParallelBest(a0, m, b0, n);
        require(m + n - 2 * static_cast<int>(best.lcs) == least && best.transposition == leastT,
                "bit-parallel d_ID^t or its transposition differs");
        const bestTransposition exact = bitParallelBest(a0, m, b0, n, best.lcs);
        require(exact.lcs == best.lcs && exact.transposition == best.transposition,
                "bit-parallel best changes under minLcs = its LCS");
        const bestTransposition cut = bitParallelBest(a0, m, b0, n, best.lcs + 1);
        require(cut.lcs <= best.lcs, "bit-parallel best exceeds the best LCS under minLcs");
    }

    // The two searches, into mark arrays of exactly n + 1 entries; entry 0 must stay untouched.
    int* openMarks = new int[n + 1];
    int* closeMarks = new int[n + 1];
    const int untouched = 0x5a5a5a5a;
    openMarks[0] = closeMarks[0] = untouched;
    for (int j = 1; j <= n; ++j) openMarks[j] = closeMarks[j] = 0;
    for (int i = 0; i < transpositionSlots; ++i)
        if (holdsMatch(&Mt[i])) searchOccurrences(m, n, k, i - 256, &Mt[i], openMarks, closeMarks);
    occList* fastList = createOcclist();
    const int fastCount = reportOccurrences(n, openMarks, closeMarks, fastList);
    const std::vector<int> fastFound = positions(fastList, n);

    for (int j = 1; j <= n; ++j) openMarks[j] = closeMarks[j] = 0;
    for (int i = 0; i < transpositionSlots; ++i)
        if (holdsMatch(&Mt[i])) {
            poison(D, m, n);
            searchDP(A.data(), B.data(), m, n, k, D, i - 256, openMarks, closeMarks);
        }
    occList* denseList = createOcclist();
    const int denseCount = reportOccurrences(n, openMarks, closeMarks, denseList);
    const std::vector<int> denseFound = positions(denseList, n);
    require(openMarks[0] == untouched && closeMarks[0] == untouched, "a search touched mark 0");
    require(fastCount == static_cast<int>(fastFound.size()) &&
                denseCount == static_cast<int>(denseFound.size()),
            "an occurrence count differs from its list");

    // Expected positions: some searched t has a (matched) free-start distance within k at j.
    std::vector<char> expectDense(n + 1, 0), expectSparse(n + 1, 0);
    for (int i = 0; i < transpositionSlots; ++i) {
        if (!holdsMatch(&Mt[i])) continue;
        const std::vector<int> any = referenceFreeStartDistances(A, B, m, n, i - 256);
        const std::vector<int> matched = referenceMatchedFreeStartDistances(A, B, m, n, i - 256);
        for (int j = 1; j <= n; ++j) {
            expectDense[j] |= any[j] <= k;
            expectSparse[j] |= matched[j] <= k;
        }
    }
    std::vector<int> expectedDense, expectedSparse;
    for (int j = 1; j <= n; ++j) {
        if (expectDense[j]) expectedDense.push_back(j);
        if (expectSparse[j]) expectedSparse.push_back(j);
    }
    size_t d = 0;
    for (int j : fastFound) {
        while (d < denseFound.size() && denseFound[d] < j) ++d;
        require(d < denseFound.size() && denseFound[d] == j,
                "the sparse search reports a position the dense one does not");
    }
    if (k < m) require(fastFound == denseFound, "the searches differ although k < m");
    require(denseFound == expectedDense, "the dense search differs from the reference");
    require(fastFound == expectedSparse, "the sparse search differs from the reference");

    emptyOcclist(fastList);
    emptyOcclist(denseList);
    cleanUp(Sigma, D, m + 2, &M, Mt);
    delete[] Mt;
    delete[] openMarks;
    delete[] closeMarks;
    return 0;
}
