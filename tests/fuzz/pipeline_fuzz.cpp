// Fuzzes the whole computation on short sequences: every distance and search function (the
// bit-parallel search kernel against the dense table), and every line of the report over all
// transpositions, against the others and against the plain table references, aborting on the
// first disagreement.
//
// Input layout: byte 0 picks k, byte 1 alpha, byte 2 the alphabets of A and B, byte 3 the length
// of A; the remaining bytes are A's symbols and then B's (at most 48 each, so that one execution
// with all 511 possible transpositions stays in the milliseconds).
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "distance/bitParallel.h"
#include "distance/denseGapLimited.h"
#include "distance/denseIndel.h"
#include "distance/passageBits.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "distance/sparseGapLimited.h"
#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"
#include "reference/indelReference.h"
#include "reference/searchReference.h"
#include "search/denseSearch.h"
#include "search/occurrences.h"
#include "search/sparseSearch.h"
#include "structures/distanceTable.h"
#include "transpositions/leastOverTranspositions.h"
#include "transpositions/searchOverTranspositions.h"
#include "require.h"

using namespace tindel::detail;

namespace {

constexpr int maxLength = 48;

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

// True when (distance, t) beats best as the reference orders answers: lower distance, then
// lower |t|, then lower t; an infinite distance never wins.
bool isBetter(int distance, int t, leastDistance best) {
    if (distance == INT_MAX) return false;
    if (distance != best.distance) return distance < best.distance;
    const int size = std::abs(t), bestSize = std::abs(best.transposition);
    if (size != bestSize) return size < bestSize;
    return t < best.transposition;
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

    distanceTable table(m + 2, n + 2);
    int** D = table.rows();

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

    // All transpositions: the set computed is the reference's, read off the lists or the symbols.
    const matchingTranspositions matching = matchingOf(Mt);
    require(matching == matchingOf(A.data(), B.data(), m, n),
            "the lists and the symbols give different transpositions with a match");
    const std::vector<int> computed = referenceMatchingTranspositions(A, B, m, n);
    for (int i = 0; i < transpositionSlots; ++i)
        require(matching[i] == std::binary_search(computed.begin(), computed.end(), i - 256),
                "a transposition with a match is skipped, or one without is computed");

    // Each computed transposition: the four distances and both searches' distances at every end
    // position equal the reference; the best of them over all is what the lines must give, and
    // m + n at t = 0 when none has a match.
    const unsigned char* a0 = A.data() + 1;
    const unsigned char* b0 = B.data() + 1;
    const bitMasks masks = makeBitMasks(a0, static_cast<size_t>(m));
    leastDistance expected{m + n, 0};
    std::vector<leastDistance> expectedSparse(n + 1, noTransposition);
    std::vector<leastDistance> expectedDense(n + 1, noTransposition);
    std::vector<int> ends(n + 1);
    for (int t : computed) {
        const int fast = processSparseFast(m, n, &Mt[t + 256]);
        const int sparse = processSparse(m, n, &Mt[t + 256]);
        poison(D, m, n);
        const int dense = processDP(A.data(), B.data(), m, n, D, t);
        const int bitParallel = m + n - 2 * static_cast<int>(bitParallelLcs(masks, b0, n, t));
        const int reference = referenceIndel(a, b, t);
        require(fast == reference && sparse == reference && dense == reference &&
                    bitParallel == reference,
                "d_ID(A + t, B) differs between the methods or from the reference");
        if (isBetter(reference, t, expected)) expected = {reference, t};

        const std::vector<int> any = referenceFreeStartDistances(A, B, m, n, t);
        const std::vector<int> matched = referenceMatchedFreeStartDistances(A, B, m, n, t);
        poison(D, m, n);
        fillSearchTable(A.data(), B.data(), m, n, D, t);
        sparseEndDistances(m, n, &Mt[t + 256], ends.data());
        // The bit-parallel kernel's last row, alone and as one lane among several.
        std::vector<int> kernel(static_cast<size_t>(n) + 1, -1);
        passageDistances(masks, static_cast<size_t>(m), b0, static_cast<size_t>(n), t,
                         kernel.data() + 1);
        const int lanes[] = {t - 1, t, 300};
        std::vector<int> batched(3 * static_cast<size_t>(n) + 1, -1);
        const std::size_t count = std::min<std::size_t>(3, passageBatch(static_cast<size_t>(m)));
        passageDistancesBatch(masks, static_cast<size_t>(m), b0, static_cast<size_t>(n), lanes,
                              count, batched.data() + 1);
        // And as one of a run of consecutive transpositions, which the kernel sets up apart.
        const int run[] = {t - 1, t, t + 1};
        std::vector<int> inRun(3 * static_cast<size_t>(n) + 1, -1);
        passageDistancesBatch(masks, static_cast<size_t>(m), b0, static_cast<size_t>(n), run,
                              count, inRun.data() + 1);
        // The run's least distances, and the earliest end of this one's by a walk of its own.
        int leastInRun[3];
        passageLeastBatch(masks, static_cast<size_t>(m), b0, static_cast<size_t>(n), run, count,
                          -1, nullptr, leastInRun);
        int least = m;
        std::size_t leastEnd = 0;
        for (int j = 1; j <= n; ++j)
            if (leastEnd == 0 || any[j] < least) least = any[j], leastEnd = static_cast<size_t>(j);
        require(count < 2 || leastInRun[1] == least,
                "a least distance of a run in the bit-parallel search kernel differs from the table");
        require(passageEnd(masks, static_cast<size_t>(m), b0, static_cast<size_t>(n), t, least) ==
                    leastEnd,
                "the earliest end of the least distance differs from the table");
        for (int j = 1; j <= n; ++j) {
            require(D[m][j] == any[j], "the dense search table differs from the reference");
            require(kernel[j] == any[j], "the bit-parallel search kernel differs from the table");
            require(count < 2 || batched[static_cast<size_t>(n) + j] == any[j],
                    "a lane of the bit-parallel search kernel differs from the table");
            require(count < 2 || inRun[static_cast<size_t>(n) + j] == any[j],
                    "a lane of a run in the bit-parallel search kernel differs from the table");
            require(ends[j] == matched[j], "a sparse end distance differs from the reference");
            if (isBetter(any[j], t, expectedDense[j])) expectedDense[j] = {any[j], t};
            if (isBetter(matched[j], t, expectedSparse[j])) expectedSparse[j] = {matched[j], t};
        }
    }
    // The LCS's early stop and lanes on A written three times over (several words once m > 21)
    // against B, each lane's needed just below, at or just above its plain LCS: the plain LCS
    // where that reaches needed, else a value from it to below needed.
    std::vector<unsigned char> thrice;
    for (int copy = 0; copy < 3; ++copy) thrice.insert(thrice.end(), a0, a0 + m);
    const bitMasks wide = makeBitMasks(thrice.data(), thrice.size());
    for (size_t first = 0; first < computed.size(); first += lcsLanes) {
        const size_t count = std::min(lcsLanes, computed.size() - first);
        size_t plain[lcsLanes], needed[lcsLanes], lcs[lcsLanes];
        for (size_t l = 0; l < count; ++l) {
            plain[l] = bitParallelLcs(wide, b0, static_cast<size_t>(n), computed[first + l]);
            const size_t pick = (first + l) % 3;
            needed[l] = pick == 0 ? plain[l] - (plain[l] > 0) : plain[l] + pick - 1;
        }
        bitParallelLcsLanes(wide, b0, static_cast<size_t>(n), computed.data() + first, count,
                            needed, lcs);
        for (size_t l = 0; l < count; ++l) {
            const size_t alone = bitParallelLcsAtLeast(wide, b0, static_cast<size_t>(n),
                                                       computed[first + l], needed[l]);
            for (const size_t got : {lcs[l], alone})
                require(plain[l] >= needed[l] ? got == plain[l]
                                              : got >= plain[l] && got < needed[l],
                        "the LCS's early stop or a lane differs from the plain LCS");
        }
    }

    // An empty A, which matches nothing, occurs at every position of B at distance 0 under every
    // transposition alike; the dense search takes it at t = 0.
    if (m == 0)
        for (int j = 1; j <= n; ++j) expectedDense[j] = {0, 0};

    // The three d_ID^t lines: the least distance, with its transposition.
    poison(D, m, n);
    const leastDistance lines[] = {sparseFastOverTranspositions(m, n, Mt),
                                   sparseOverTranspositions(m, n, Mt),
                                   denseOverTranspositions(A.data(), B.data(), m, n, D, matching)};
    for (const leastDistance& line : lines)
        require(line.distance == expected.distance && line.transposition == expected.transposition,
                "d_ID^t or its transposition differs from the reference");

    // The bit-parallel best over all transpositions, and the minLcs cut at and just above the
    // best LCS.
    const bestTransposition best = bitParallelBest(a0, m, b0, n);
    require(m + n - 2 * static_cast<int>(best.lcs) == expected.distance &&
                best.transposition == expected.transposition,
            "bit-parallel d_ID^t or its transposition differs");
    const bestTransposition exact = bitParallelBest(a0, m, b0, n, best.lcs);
    require(exact.lcs == best.lcs && exact.transposition == best.transposition,
            "bit-parallel best changes under minLcs = its LCS");
    const bestTransposition cut = bitParallelBest(a0, m, b0, n, best.lcs + 1);
    require(cut.lcs <= best.lcs, "bit-parallel best exceeds the best LCS under minLcs");

    // The best distance at every end position over all transpositions.
    poison(D, m, n);
    const std::vector<leastDistance> denseEnds =
        denseEndsOverTranspositions(A.data(), B.data(), m, n, D, matching);
    const std::vector<leastDistance> sparseEnds = sparseEndsOverTranspositions(m, n, Mt);
    const std::vector<leastDistance> kernelEnds =
        bitParallelEndsOverTranspositions(A.data(), B.data(), m, n, matching);
    require(denseEnds.size() == static_cast<size_t>(n) + 1 && sparseEnds.size() == denseEnds.size(),
            "an end list does not cover 0..n");
    for (int j = 1; j <= n; ++j) {
        require(denseEnds[j].distance == expectedDense[j].distance &&
                    denseEnds[j].transposition == expectedDense[j].transposition,
                "the best dense end distance differs from the reference");
        require(kernelEnds[j].distance == expectedDense[j].distance &&
                    kernelEnds[j].transposition == expectedDense[j].transposition,
                "the best bit-parallel end distance differs from the dense table's");
        require(sparseEnds[j].distance == expectedSparse[j].distance &&
                    sparseEnds[j].transposition == expectedSparse[j].transposition,
                "the best sparse end distance differs from the reference");
    }

    // The two search lines, into mark arrays of exactly n + 1 entries, spoiled before: each
    // search clears positions 1..n, and entry 0 must stay untouched.
    const std::unique_ptr<int[]> openMarks(new int[n + 1]);
    const std::unique_ptr<int[]> closeMarks(new int[n + 1]);
    const int untouched = 0x5a5a5a5a;
    for (int j = 0; j <= n; ++j) openMarks[j] = closeMarks[j] = untouched;
    occList* fastList = createOcclist();
    const int fastCount = sparseSearchOverTranspositions(m, n, k, Mt, openMarks.get(),
                                                         closeMarks.get(), fastList);
    const std::vector<int> fastFound = positions(fastList, n);
    poison(D, m, n);
    occList* denseList = createOcclist();
    const int denseCount = denseSearchOverTranspositions(A.data(), B.data(), m, n, k, D, matching,
                                                         openMarks.get(), closeMarks.get(),
                                                         denseList);
    const std::vector<int> denseFound = positions(denseList, n);
    require(openMarks[0] == untouched && closeMarks[0] == untouched, "a search touched mark 0");
    require(fastCount == static_cast<int>(fastFound.size()) &&
                denseCount == static_cast<int>(denseFound.size()),
            "an occurrence count differs from its list");

    // Expected positions: a best distance was found there, and it is within k.
    const auto within = [&](leastDistance best) {
        return best.distance != INT_MAX && best.distance <= k;
    };
    std::vector<int> withinDense, withinSparse;
    for (int j = 1; j <= n; ++j) {
        if (within(expectedDense[j])) withinDense.push_back(j);
        if (within(expectedSparse[j])) withinSparse.push_back(j);
    }
    if (k < m) require(fastFound == denseFound, "the searches differ although k < m");
    require(denseFound == withinDense, "the dense search differs from the reference");
    require(fastFound == withinSparse, "the sparse search differs from the reference");

    emptyOcclist(fastList);
    emptyOcclist(denseList);
    cleanUp(Sigma, &M, Mt);
    delete[] Mt;
    return 0;
}
