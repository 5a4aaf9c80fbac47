// The score of one pair under each measure, with the pruning that lets a ranking skip the
// transpositions and the items that cannot make it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "alignment/nearestPassage.h"
#include "ranking/ranking.h"
#include "structures/sequenceLength.h"

namespace tindel::detail {

// The score of item against query under options.measure (options.k for occurrences), exact
// whenever it can rank before bar or tie with it (with strict, whenever it can rank before bar:
// an item that would lose a tie with bar). When bar is given and options.prune is set, returns
// nothing for an item whose bounds show that it must rank after bar (with strict, that it
// cannot rank before it); with no bar, or without prune, always the exact score. Reads its
// inputs only. Stops with detail::Cancelled, between two transpositions or rows, once cancel is
// requested.
std::optional<Score> scoreWithin(const PreparedPattern& query, Sequence item,
                                 const RankOptions& options, const Score* bar,
                                 bool strict = false, const detail::Cancel& cancel = {});

}  // namespace tindel::detail
