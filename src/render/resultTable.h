// The columns of a ranking as tindel-rank's tables and its page show them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tindel/tindel.h"

namespace tindel::detail {

// Whether the measure's results have start and end columns: local and occurrences.
bool measureHasEnd(Measure measure);

// Whether a score has a closest passage with its distance, transposition and end: all but an
// occurrences score without an occurrence.
bool hasClosest(const Score& score);

// A score's value as the outputs write it: a whole number, or for the normalized measure the
// shortest decimal that reads back as the same double.
std::string formatValue(const Score& score, Measure measure);

// The column names: rank, query, item, occurrences (that measure only), distance,
// transposition, start and end (local and occurrences), query_length, item_length.
std::vector<std::string> resultHeader(Measure measure);

// The fields of one result under resultHeader: its rank, the query's and the item's paths
// escaped as printablePath does, then the score's columns; distance, transposition, start and
// end are empty for a score without a closest passage.
std::vector<std::string> resultFields(std::size_t rank, const std::string& queryPath,
                                      const Ranked& item, Measure measure);

}  // namespace tindel::detail
