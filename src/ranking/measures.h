// The score of one pair under each measure, with the pruning that lets a ranking skip the
// transpositions and the items that cannot make it.
#pragma once

#include <optional>

#include "distance/bitParallel.h"
#include "ranking/ranking.h"

namespace tindel {

// What the scoring needs of a query, computed once for all items: the melody (not owned; it
// must outlive this), its symbol counts, its bit-vector match masks and its padded copy for the
// dense tables.
struct PreparedQuery {
    Sequence melody;
    symbolCounts counts;
    bitMasks masks;
    std::vector<unsigned char> padded;
};
PreparedQuery prepareQuery(Sequence query);

// The score of item against query under options.measure (options.k for occurrences), exact
// whenever it can rank before bar or tie with it. When bar is given and options.prune is set,
// returns nothing for an item whose symbol histograms show that it must rank after bar; with
// no bar, or without prune, always the exact score. Reads its inputs only.
std::optional<Score> scoreWithin(const PreparedQuery& query, Sequence item,
                                 const RankOptions& options, const Score* bar);

}  // namespace tindel
