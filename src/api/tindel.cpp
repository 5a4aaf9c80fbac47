// The public functions: each checks its arguments, builds the buffers and structures that its
// method needs, owned for the call, and calls the internal algorithm.
#include "tindel/tindel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "api/cancellable.h"
#include "api/inputs.h"
#include "api/matchData.h"
#include "api/memoryGuard.h"
#include "distance/bitParallel.h"
#include "distance/denseGapLimited.h"
#include "distance/denseIndel.h"
#include "distance/gapLimitedResult.h"
#include "distance/sparseDistance.h"
#include "distance/sparseFast.h"
#include "distance/sparseGapLimited.h"
#include "structures/distanceTable.h"
#include "transpositions/leastOverTranspositions.h"
#include "transpositions/searchOverTranspositions.h"

namespace tindel {

using namespace detail;

namespace {

// The one table behind both methodName and parseMethod, so a name written by the first is read
// back by the second. The size is spelled out: a new method needs a new entry and a larger count.
constexpr std::array<std::pair<Method, std::string_view>, 4> methodNames{{
    {Method::dense, "dense"},
    {Method::sparse, "sparse"},
    {Method::sparseFast, "sparseFast"},
    {Method::bitParallel, "bitParallel"},
}};

constexpr std::initializer_list<Method> everyMethod{Method::dense, Method::sparse,
                                                    Method::sparseFast, Method::bitParallel};

TranspositionResult resultOf(leastDistance least) { return {least.distance, least.transposition}; }

// The end positions whose best distance is at most k.
std::vector<Occurrence> within(const std::vector<leastDistance>& ends, int k) {
    // ends is indexed by end position, 1-based like the padded text, so entry 0 (the empty prefix)
    // is skipped and the occurrences come out in increasing order of end. The sentinel distance is
    // tested apart from k, which keeps an end that holds no transposition out of the result
    // however large k is.
    std::vector<Occurrence> occurrences;
    for (std::size_t j = 1; j < ends.size(); ++j)
        if (ends[j].distance != noTransposition.distance && ends[j].distance <= k)
            occurrences.push_back({j, ends[j].transposition, ends[j].distance});
    return occurrences;
}

}  // namespace

// The view refers to a string literal, so it stays valid after the call. A value outside the table
// gives an empty view, which notOffered relies on to print the number instead.
std::string_view methodName(Method method) {
    for (const auto& [each, name] : methodNames)
        if (each == method) return name;
    return {};
}

// Compares without regard to case. The four-iterator std::equal also compares the lengths, so
// "sparse" does not match "sparseFast" and an empty name matches nothing.
std::optional<Method> parseMethod(std::string_view name) {
    const auto sameLetter = [](char x, char y) {
        // std::tolower is undefined for negative values other than EOF, which a plain char above
        // 127 can be; hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    };
    for (const auto& [method, each] : methodNames)
        if (std::equal(each.begin(), each.end(), name.begin(), name.end(), sameLetter))
            return method;
    return std::nullopt;
}

int indelDistance(Sequence a, Sequence b, Method method) {
    // Only the padded copies, linear in the lengths, exist when the memory check runs; the table
    // or the match lists come after it.
    const auto [m, n, A, B] = inputsOf("indelDistance", "a", a, "b", b);
    detail::requireMemory("indelDistance", method, a, b);
    switch (method) {
        case Method::dense: {
            // One row and one column more than the lengths, for the empty prefixes at index 0.
            distanceTable table(m + 1, n + 1);
            return processDP(A.data(), B.data(), m, n, table.rows(), 0);
        }
        case Method::sparse: {
            // The local owner keeps the match list alive while the algorithm reads it and releases
            // it on return or when something throws.
            const matchesOfZero matches(A.data(), B.data(), m, n);
            return processSparse(m, n, &matches.M);
        }
        case Method::sparseFast: {
            const matchesOfZero matches(A.data(), B.data(), m, n);
            return processSparseFast(m, n, &matches.M);
        }
        case Method::bitParallel: {
            // The kernel takes 0-based symbols and a length, so the pad at position 0 is stepped
            // over. The distance follows from the LCS: lengths 5 and 4 with an LCS of 3 give 5 + 4
            // - 6 = 3.
            const bitMasks masks = makeBitMasks(A.data() + 1, a.size());
            return m + n - 2 * static_cast<int>(bitParallelLcs(masks, B.data() + 1, b.size(), 0));
        }
    }
    // Reached only with a value outside the four cases. notOffered does not return, so no result
    // is needed here.
    notOffered("indelDistance", method, everyMethod);
}

std::optional<int> gapLimitedDistance(Sequence a, Sequence b, int alpha, Method method) {
    requireDenseOrSparse("gapLimitedDistance", method);
    const auto [m, n, A, B] = inputsOf("gapLimitedDistance", "a", a, "b", b);
    detail::requireMemory("gapLimitedDistance", method, a, b);
    // Built for both methods: the dense one reads the match list too, and the sparse one also
    // needs the position index Sigma.
    const matchesOfZero matches(A.data(), B.data(), m, n);
    int distance;
    if (method == Method::dense) {
        // One row and one column more than the table of indelDistance, as processDPAlpha is given
        // indices up to m + 1 and n + 1.
        distanceTable table(m + 2, n + 2);
        distance = processDPAlpha(m, n, &matches.M, table.rows(), alpha);
    } else {
        distance = processSparseAlpha(B.data(), m, n, &matches.M, matches.Sigma, alpha);
    }
    // The int sentinel of the algorithms becomes an empty optional here, so that callers cannot
    // take it for a distance.
    if (distance == noAlignment) return std::nullopt;
    return distance;
}

TranspositionResult transpositionInvariantDistance(Sequence a, Sequence b, Method method) {
    const auto [m, n, A, B] = inputsOf("transpositionInvariantDistance", "a", a, "b", b);
    detail::requireMemory("transpositionInvariantDistance", method, a, b);
    switch (method) {
        case Method::dense: {
            distanceTable table(m + 1, n + 1);
            return resultOf(denseOverTranspositions(A.data(), B.data(), m, n, table.rows(),
                                                    matchingOf(A.data(), B.data(), m, n)));
        }
        case Method::sparse: {
            // Holds the lists of all transpositions at once. Each pair of positions falls in
            // exactly one list, so there are m * n matches plus two end nodes per list: 1,000,000
            // + 1,026 nodes for two sequences of 1000.
            const allMatchLists lists(A.data(), B.data(), m, n);
            return resultOf(sparseOverTranspositions(m, n, lists.Mt));
        }
        case Method::sparseFast: {
            const allMatchLists lists(A.data(), B.data(), m, n);
            return resultOf(sparseFastOverTranspositions(m, n, lists.Mt));
        }
        case Method::bitParallel: {
            // Without a matched pair the kernel gives LCS 0 at t = 0: m + n at t = 0.
            const bestTransposition best =
                bitParallelBest(A.data() + 1, a.size(), B.data() + 1, b.size());
            // m + n is the same for every transposition, so the one with the longest LCS is also
            // the one with the least distance.
            return {m + n - 2 * static_cast<int>(best.lcs), best.transposition};
        }
    }
    notOffered("transpositionInvariantDistance", method, everyMethod);
}

std::vector<Occurrence> searchOccurrences(Sequence pattern, Sequence text, int k, Method method) {
    return detail::searchOccurrences(pattern, text, k, method, {});
}

std::vector<Occurrence> detail::searchOccurrences(Sequence pattern, Sequence text, int k,
                                                  Method method, const Cancel& cancel) {
    // sparseFast is the method refused here, before any copy is made. The last step of this
    // function relies on this check.
    if (method != Method::dense && method != Method::sparse && method != Method::bitParallel)
        notOffered("searchOccurrences", method,
                   {Method::dense, Method::sparse, Method::bitParallel});
    const auto [m, n, A, B] = inputsOf("searchOccurrences", "pattern", pattern, "text", text);
    detail::requireMemory("searchOccurrences", method, pattern, text);
    if (method == Method::bitParallel)
        return within(bitParallelEndsOverTranspositions(A.data(), B.data(), m, n,
                                                        matchingOf(A.data(), B.data(), m, n),
                                                        cancel),
                      k);
    if (method == Method::dense) {
        distanceTable table(m + 1, n + 1);
        return within(denseEndsOverTranspositions(A.data(), B.data(), m, n, table.rows(),
                                                  matchingOf(A.data(), B.data(), m, n), cancel),
                      k);
    }
    // Only sparse is left at this point; a further method let through the check above would end up
    // here unless it gets a branch of its own.
    const allMatchLists lists(A.data(), B.data(), m, n);
    return within(sparseEndsOverTranspositions(m, n, lists.Mt, cancel), k);
}

}  // namespace tindel
