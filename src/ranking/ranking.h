// Ranking melodies against a query: the measures, the score of one pair, the best N of a
// collection with a deterministic order, and the parallel one-to-many and many-to-many runs
// over in-memory collections and over streams of items. Used by tindel-rank and the Python
// module. Sequences are 0-based; a transposition t means query + t (t added to every symbol).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <tindel/tindel.h>

namespace tindel {

// What a score measures, and so how items are ordered.
enum class Measure {
    global,       // d_ID^t(query, item), smallest first
    normalized,   // d_ID^t / (|query| + |item|), smallest first, so that short items are not favoured
    local,        // least indel distance of query + t to any substring of the item, smallest first
    occurrences,  // end positions of the item within distance k of some query + t, most first
};

// The measure's name as the command line and the Python module write it ("global", ...).
std::string_view measureName(Measure measure);
// The measure called name, or nothing when there is none of that name.
std::optional<Measure> parseMeasure(std::string_view name);

// The score of one item against one query.
// - global, normalized: distance is d_ID^t, transposition the t that reaches it (least |t|, the
//   lower on a tie, as transpositionInvariantDistance chooses); end is 0.
// - local: distance is the least indel distance between query + t and a substring of the item
//   (the empty one included, so at most |query|), over all t; transposition its t (same tie
//   rule) and end the 1-based position of the substring's last symbol, the earliest one (0 for
//   an empty item).
// - occurrences: occurrences is the number of end positions 1..|item| at which a substring lies
//   within distance k of query + t for some t, as tindel's dense Search counts them (so every end
//   when k >= |query|, an empty query included, which searchOccurrences lists none of); distance,
//   transposition and end describe the closest occurrence as the local measure does, and are
//   -1, 0, 0 when there is none.
struct Score {
    int distance = 0;
    int transposition = 0;
    std::size_t end = 0;
    std::size_t occurrences = 0;
    std::size_t queryLength = 0;
    std::size_t itemLength = 0;
};

// The score's value under the measure: the distance, the normalized distance (0 when both
// sequences are empty), or the number of occurrences.
double scoreValue(const Score& score, Measure measure);

// Negative when a ranks before b under the measure, positive when after, 0 when they tie.
// Normalized distances are compared exactly, as fractions.
int compareScores(const Score& a, const Score& b, Measure measure);

// Scores item against query under the measure (k is read by occurrences only). With prune,
// transpositions whose symbol histograms show they cannot beat the best found so far are
// skipped; the result is the same either way.
Score score(Sequence query, Sequence item, Measure measure, int k = 0, bool prune = true);

// What ranks for a collection: which items are kept, and how the work is shared.
struct RankOptions {
    Measure measure = Measure::global;
    int k = 0;                // occurrences: the largest distance that still counts
    std::size_t limit = 10;   // the best `limit` items per query; 0 keeps every item
    bool prune = true;        // skip transpositions and items that cannot rank (same results)
    int workers = 0;          // threads; 0 or less uses every core this process may run on
};

// The number of threads that workers asks for: itself when positive, else every core that the
// process may run on.
unsigned workerCount(int workers);

// One ranked item: its score, the index of the item in its collection (in the order given or
// streamed) and its name (the path for a stream; empty for in-memory collections). Ties of
// score are ordered by name, then by index, so every ranking is deterministic.
struct Ranked {
    Score score;
    std::size_t index = 0;
    std::string name;
};

// The best options.limit items of choices for query, best first; index is the position in
// choices. Reads the sequences only; runs on options.workers threads.
std::vector<Ranked> extract(Sequence query, std::span<const Sequence> choices,
                            const RankOptions& options);

// Every score of every query against every choice: row-major, queries.size() rows of
// choices.size() scores. Runs on `workers` threads (0 or less: every core).
std::vector<Score> cdist(std::span<const Sequence> queries, std::span<const Sequence> choices,
                         Measure measure, int k = 0, int workers = 0);

// A collection read item by item, so that only one item per thread is held at a time.
// - next: the name of the next item, or nothing at the end; called by one thread at a time,
//   in order, so it may walk folders as it goes.
// - load: reads the named item's melody into melody and returns true, or returns false to skip
//   it (the caller says why, for example in a warning); called from several threads at once.
// - done: called after each item, once it is scored or skipped (may be empty); called from
//   several threads at once.
struct ItemStream {
    std::function<std::optional<std::string>()> next;
    std::function<bool(const std::string& name, std::vector<std::uint8_t>& melody)> load;
    std::function<void()> done;
};

// For each query, the best options.limit items of the stream, best first (index counts every
// item that next gave, skipped ones included). An exception thrown by a callback stops the
// run and is rethrown here.
std::vector<std::vector<Ranked>> rankStream(std::span<const Sequence> queries,
                                            const ItemStream& items, const RankOptions& options);

// Every item of a stream with its score against each query (scores[q] for queries[q]), in
// the order of index; for the full matrix of a many-to-many run. Holds every score.
struct ScoredItem {
    std::size_t index = 0;
    std::string name;
    std::vector<Score> scores;
};
std::vector<ScoredItem> scoreStream(std::span<const Sequence> queries, const ItemStream& items,
                                    const RankOptions& options);

}  // namespace tindel
