// tindel: indel distances between byte sequences, such as melodies written as one pitch byte
// per note, that do not depend on the key each is played in, and approximate search of one
// sequence in another under every transposition.
//
// A sequence is a span of bytes, symbols 0 to 255. A transposition t adds t to every symbol of a
// (or of the pattern); position p then matches position j of b when a[p] + t == b[j] as integers,
// with no wrap-around modulo 256, so only t in -255..255 can match anything.
//
// Every function reads its sequences without changing them and keeps nothing from one call to
// the next: whatever a call builds it owns and releases before it returns, also when it throws.
// Calls from several threads at once are safe, on different sequences or on the same ones.
//
// Errors: a method that a function does not offer, or a sequence of more than 1,073,741,822
// symbols (beyond that, sums of positions leave the 32-bit integers the algorithms count in),
// throws std::invalid_argument with a message that names the function and the method or the
// sequence. Exhausted memory throws std::bad_alloc.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tindel/export.h"

namespace tindel {

// A sequence of symbols, only read.
using Sequence = std::span<const std::uint8_t>;

// The algorithm that computes a quantity; where several are offered they give the same result
// and differ in time and memory (m = |a| or |pattern|, n = |b| or |text|, M = the number of
// position pairs that match, about m * n / 256 for random bytes, m * n over all transpositions):
//   dense        the full dynamic-programming table: time m * n per transposition, memory
//                4 * m * n bytes.
//   sparse       a sweep over the matching pairs with chain values in a range-minimum red-black
//                tree: time M log M, memory 16 bytes per matching pair and 48 per tree node.
//   sparseFast   the same sweep with chain values per row of a, found through a predecessor
//                trie: time M log m, memory 16 bytes per matching pair.
//   bitParallel  the bit-vector recurrence of the longest common subsequence over 64-bit words:
//                time n * ceil(m / 64) word steps per transposition, memory 2 kB per 64 symbols
//                of a. The fastest way to a distance.
enum class Method { dense, sparse, sparseFast, bitParallel };

// The indel distance d_ID(a, b): the least number of symbols to delete from a and insert into it
// to obtain b, that is |a| + |b| - 2 * LCS(a, b). Every method is offered.
TINDEL_EXPORT int indelDistance(Sequence a, Sequence b, Method method = Method::bitParallel);

// The gap-limited indel distance d_ID^alpha(a, b): the same count over only those alignments in
// which at most alpha symbols of a and at most alpha of b stay unmatched before the first matched
// pair, between two consecutive ones and after the last. Empty (std::nullopt) when no alignment
// keeps within alpha, which is always so for a negative alpha. Offers dense and sparse.
TINDEL_EXPORT std::optional<int> gapLimitedDistance(Sequence a, Sequence b, int alpha,
                                                    Method method = Method::sparse);

// A transposition-invariant distance and the transposition that reaches it.
struct TranspositionResult {
    int distance;       // the least d_ID(a + t, b) over every t
    int transposition;  // t of a + t: among the best, the one of least |t|, the lower on a tie
};

// The transposition-invariant distance d_ID^t(a, b) = the least d_ID(a + t, b) over all t, with
// its transposition. When a or b is empty the distance is |a| + |b| and the transposition 0.
// Every method is offered.
TINDEL_EXPORT TranspositionResult transpositionInvariantDistance(
    Sequence a, Sequence b, Method method = Method::bitParallel);

// An end position of an approximate occurrence.
struct Occurrence {
    std::size_t end;    // one past the last symbol of the occurrence in text, which is the
                        // 1-based position of that symbol (1 to |text|)
    int transposition;  // a t under which pattern + t occurs here: the one of least distance,
                        // among those the one of least |t|, the lower on a tie
    int distance;       // the least indel distance between pattern + t and a passage of text
                        // ending here
};

// The end positions in text of the passages that lie within indel distance k of pattern + t for
// some transposition t under which at least one symbol of pattern matches one of text. Each end
// is listed once, in increasing order. Offers dense and sparse, which list what the two searches
// of the tindel report count: dense every passage, the empty one included (so for
// k >= |pattern| every end position occurs, and an empty pattern occurs everywhere at t = 0 when
// k >= 0); sparse only passages that hold at least one matched pair, the distance counted over
// those (so an empty pattern occurs nowhere). For k < |pattern| the two agree.
TINDEL_EXPORT std::vector<Occurrence> searchOccurrences(Sequence pattern, Sequence text, int k,
                                                        Method method = Method::dense);

// ---- Alignments: which symbols match, under which transposition ----

// An optimal alignment: the matched positions, each pair (p, j) a 0-based position p of a (or of
// the pattern) and j of b (or of the text) with a[p] + transposition == b[j], strictly increasing
// in both; and its distance.
struct Alignment {
    int distance;
    int transposition;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

// A longest common subsequence of a + t and b as matched pairs, for the transposition t of
// transpositionInvariantDistance (0 when a or b is empty or nothing matches), with distance
// d_ID^t(a, b) == |a| + |b| - 2 * pairs.size(). Memory linear in |a| + |b| (divide and conquer
// over the table, 64 rows at a time): two sequences of 100,000 symbols align in well under a
// second once t is known, finding t takes one LCS per transposition.
TINDEL_EXPORT Alignment align(Sequence a, Sequence b);

// The same under the given transposition (any int; beyond -255..255 nothing matches), with
// distance d_ID(a + transposition, b).
TINDEL_EXPORT Alignment align(Sequence a, Sequence b, int transposition);

// The local measure of tindel-rank: the least indel distance between pattern + t and any
// substring of text (the empty one included, so at most |pattern|), over every t. Among the
// transpositions that reach it the least |t|, the lower on a tie; under that t the substring that
// ends first, and among those ending there the shortest. The pairs align the pattern with that
// substring, which begins at the first pair's text position and ends at the last one's (a
// nearest substring starts and ends with a matched symbol), so distance == |pattern| +
// (last - first + 1) - 2 * pairs.size(). No pairs when the distance is |pattern| (an empty text,
// or an empty pattern at distance 0); the transposition is then 0. Time |pattern| * |text| per
// transposition that the symbol counts leave open, memory linear in both.
TINDEL_EXPORT Alignment alignLocal(Sequence pattern, Sequence text);

}  // namespace tindel
