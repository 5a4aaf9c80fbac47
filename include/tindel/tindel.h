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
// sequence. Exhausted memory throws std::bad_alloc, and so, before anything large is allocated,
// does a call whose memory grows with the product of the lengths (the dense tables, the sparse
// methods' match lists) and would need more than the machine's physical memory: its what() then
// says how much ("tindel::<function>: the call needs about N bytes of memory, the machine has M").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
//                tree: time M log M, memory 16 bytes per matching pair and 32 per tree node.
//   sparseFast   the same sweep with chain values per row of a, found through a predecessor
//                trie: time M log m, memory 16 bytes per matching pair.
//   bitParallel  the bit-vector recurrence of the longest common subsequence over 64-bit words:
//                time n * ceil(m / 64) word steps per transposition, memory 2 kB per 64 symbols
//                of a. The fastest way to a distance.
enum class Method { dense, sparse, sparseFast, bitParallel };

// The method's name as its enumerator is written: "dense", "sparse", "sparseFast" or
// "bitParallel"; empty for a value outside the enumeration.
TINDEL_EXPORT std::string_view methodName(Method method);
// The method called name, in any case ("sparsefast", as the Python module writes it, included),
// or nothing when there is none of that name.
TINDEL_EXPORT std::optional<Method> parseMethod(std::string_view name);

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
// is listed once, in increasing order. Offers bitParallel, dense and sparse. dense and sparse
// list what the two searches of the tindel report count: dense every passage, the empty one
// included (so for k >= |pattern| every end position occurs, and an empty pattern occurs
// everywhere at t = 0 when k >= 0); sparse only passages that hold at least one matched pair, the
// distance counted over those (so an empty pattern occurs nowhere). For k < |pattern| the two
// agree. bitParallel lists exactly what dense lists, from the same table kept as bit vectors of
// its column differences: time |text| * ceil(|pattern| / 64) word steps per transposition, memory
// 2 kB per 64 symbols of the pattern. k may be any int, here as in the ranking below,
// tindel-rank and the Python module: no passage lies within a negative distance, so a negative k
// finds nothing.
TINDEL_EXPORT std::vector<Occurrence> searchOccurrences(Sequence pattern, Sequence text, int k,
                                                        Method method = Method::bitParallel);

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

// ---- Ranking: a query against a collection ----
// A query against a collection of melodies, as tindel-rank ranks them: the measures, the score
// of one pair, the best N items of a collection (extract) and every score (cdist), on several
// threads. A transposition t means query + t. As above, a sequence of more than 1,073,741,822
// symbols throws std::invalid_argument.

// What a score measures, and so how items are ordered.
enum class Measure {
    global,       // d_ID^t(query, item), smallest first
    normalized,   // d_ID^t / (|query| + |item|), smallest first: short items are not favoured
    local,        // least distance of query + t to a passage of the item, smallest first
    occurrences,  // end positions of passages within distance k of a query + t, most first
};

// The measure's name as the command line and the Python module write it ("global", ...).
TINDEL_EXPORT std::string_view measureName(Measure measure);
// The measure called name, or nothing when there is none of that name.
TINDEL_EXPORT std::optional<Measure> parseMeasure(std::string_view name);

// The score of one item against one query.
// - global, normalized: distance is d_ID^t, transposition the t that reaches it (least |t|, the
//   lower on a tie, as transpositionInvariantDistance chooses); end is 0.
// - local: distance is the least indel distance between query + t and a passage (substring) of
//   the item, the empty one included, so at most |query|, over all t (the free-start table of
//   the dense search); transposition its t (same tie rule) and end the 1-based position of the
//   passage's last symbol, the earliest one, and start the 1-based position of its first symbol
//   (of the shortest such passage ending there); as alignLocal finds them. When no symbol matches
//   under any t (an empty query or item included) the nearest passage is the empty one:
//   distance |query|, transposition 0, start and end 0.
// - occurrences: occurrences is the number of end positions 1..|item| of passages within
//   distance k of query + t for some t, as searchOccurrences with Method::dense lists them and
//   tindel's dense Search counts them (every end when k >= |query|); distance, transposition,
//   start and end describe the closest occurrence as the local measure does, and are -1, 0, 0, 0
//   when there is none.
// queryLength and itemLength are the two lengths.
struct Score {
    int distance = 0;
    int transposition = 0;
    std::size_t end = 0;
    std::size_t occurrences = 0;
    std::size_t start = 0;
    std::size_t queryLength = 0;
    std::size_t itemLength = 0;
};

// The score's value under the measure: the distance, the normalized distance (0 when both
// sequences are empty), or the number of occurrences.
TINDEL_EXPORT double scoreValue(const Score& score, Measure measure);

// Negative when a ranks before b under the measure, positive when after, 0 when they tie.
// Normalized distances are compared exactly, as fractions.
TINDEL_EXPORT int compareScores(const Score& a, const Score& b, Measure measure);

// Scores item against query under the measure (k is read by occurrences only). With prune,
// transpositions whose bounds (symbol histograms, the longest common subsequence) show they
// cannot beat the best found so far are skipped; the result is the same either way.
TINDEL_EXPORT Score score(Sequence query, Sequence item, Measure measure, int k = 0,
                          bool prune = true);

// A query made ready once for many comparisons: a copy of its symbols with what every score of
// it needs, built once instead of once per pair (its symbol counts for the bounds, the kernel's
// match masks, its shapes). score, extract and cdist take one in place of the query and give the
// same results. Copies share one read-only state, so they are cheap, and one may be used from
// several threads at once. Throws std::invalid_argument ("tindel::PreparedQuery: sequence query
// holds ...") for a query beyond the length limit.
class TINDEL_EXPORT PreparedQuery {
  public:
    explicit PreparedQuery(Sequence query);
    // The query's symbols (the copy, valid as long as a copy of this lives).
    Sequence sequence() const;

    struct State;  // the library's own
    const State& state() const { return *state_; }

  private:
    std::shared_ptr<const State> state_;
};

// The same as score(query.sequence(), item, ...), from the prepared query.
TINDEL_EXPORT Score score(const PreparedQuery& query, Sequence item, Measure measure, int k = 0,
                          bool prune = true);

// What ranks for a collection: which items are kept, and how the work is shared.
struct RankOptions {
    Measure measure = Measure::global;
    int k = 0;                // occurrences: the largest distance that still counts (any int;
                              // a negative one counts nothing)
    std::size_t limit = 10;   // the best `limit` items per query; 0 keeps every item
    bool prune = true;        // skip transpositions and items that cannot rank (same results)
    int workers = 0;          // threads; 0 or less uses every core this process may run on
    // Keep only the items whose score's value (scoreValue) is at most cutoff, or at least
    // cutoff for occurrences; the pruning starts from it. Nothing: every item may rank.
    std::optional<double> cutoff;
};

// The number of threads that workers asks for: itself when positive, else every core that the
// process may run on.
TINDEL_EXPORT unsigned workerCount(int workers);

// The most threads that tindel-rank's -j and the Python module's workers may ask for.
constexpr int maxWorkers = 1024;

// One ranked item: its score, the index of the item in its collection (in the order given or
// streamed) and its name (the path for a stream; empty for in-memory collections). Ties of
// score are ordered by name, then by index, so every ranking is deterministic.
struct Ranked {
    Score score;
    std::size_t index = 0;
    std::string name;
};

// Negative when a ranks before b under the measure, positive when after, 0 when they tie in
// score, name and index: the order of every ranking, so that rankings of parts of a collection
// merge by it into the ranking of the whole.
TINDEL_EXPORT int compareRanked(const Ranked& a, const Ranked& b, Measure measure);

// The best options.limit items of choices for query, best first; index is the position in
// choices. Reads the sequences only; runs on options.workers threads.
TINDEL_EXPORT std::vector<Ranked> extract(Sequence query, std::span<const Sequence> choices,
                                          const RankOptions& options);

// Every score of every query against every choice: row-major, queries.size() rows of
// choices.size() scores. Runs on `workers` threads (0 or less: every core).
TINDEL_EXPORT std::vector<Score> cdist(std::span<const Sequence> queries,
                                       std::span<const Sequence> choices, Measure measure,
                                       int k = 0, int workers = 0);

// extract and cdist from prepared queries, with the same results.
TINDEL_EXPORT std::vector<Ranked> extract(const PreparedQuery& query,
                                          std::span<const Sequence> choices,
                                          const RankOptions& options);
TINDEL_EXPORT std::vector<Score> cdist(std::span<const PreparedQuery> queries,
                                       std::span<const Sequence> choices, Measure measure,
                                       int k = 0, int workers = 0);

}  // namespace tindel
