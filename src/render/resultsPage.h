// The page of a ranking: one self-contained HTML document that opens offline (no script, no
// font, style or image from elsewhere) showing, for each query, the table of its results and
// each result's alignment drawn by alignmentSvg.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tindel/tindel.h"

namespace tindel::detail {

// One query's ranking: its path as given, its melody (not owned), its results best first, each
// named by its item's path.
struct PageQuery {
    std::string path;
    Sequence melody;
    std::vector<Ranked> ranked;
};

// The melody of the item of that name, read again for its drawing; throws std::runtime_error,
// whose what() the page shows in place of the drawing, when it no longer can be read.
using ItemMelody = std::function<std::vector<std::uint8_t>(const std::string& name)>;

// Takes the page piece by piece, in order; may throw to stop the writing (the exception passes
// through writeResultsPage).
using PageOutput = std::function<void(std::string_view text)>;

// Writes the page of the rankings under options (measure, k, limit) to output: a key to the
// colours, then per query a section with its path and length, its pitches, the table of its
// results (the columns of resultHeader but the query) and one drawing per result, linked from
// its row. Global and normalized results are drawn as align(query, item, t) under the score's
// transposition; local and occurrences results as alignLocal(query, item), the matching stretch
// marked. Every path and text is escaped for HTML (after printablePath). Item melodies are
// loaded one at a time, each only while its drawing is made, and output gets each result as
// soon as it is drawn, so memory stays that of one drawing. std::bad_alloc and what load throws
// other than std::runtime_error pass through.
void writeResultsPage(const std::vector<PageQuery>& queries, const RankOptions& options,
                      const ItemMelody& load, const PageOutput& output);

}  // namespace tindel::detail
