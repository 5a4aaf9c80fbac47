// The ranking as a table (tab- or comma-separated), as JSON, or as a matrix of scores.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "options.h"
#include "ranking/ranking.h"

// The ranking of one query: its path as given, its length, its best items, best first.
struct QueryRanking {
    std::string path;
    std::size_t length = 0;
    std::vector<tindel::Ranked> ranked;
};

// The items a run read: scored ones and skipped ones.
struct ItemCounts {
    std::size_t scored = 0;
    std::size_t skipped = 0;
};

// The rankings in format (tsv, csv, json) for the measure of options (and its k), paths
// escaped as printablePath does. Tables: a header line, then per query one line per item with its
// rank (1, 2, ... within the query), query, item, the measure's columns and the two lengths.
// JSON: one document with the measure, the queries with their results, and the counts.
// Without header, a table has no header line (a later --shard's part of a run's table).
std::string formatRankings(const std::vector<QueryRanking>& rankings,
                           const tindel::RankOptions& options, Format format, ItemCounts counts,
                           bool header = true);

// Every score as CSV: a header of "query" and the item paths, ordered by path (left out
// without header), then one row per query (in the order given) with its path and its score
// against each item.
std::string formatMatrix(const std::vector<std::string>& queryPaths,
                         std::vector<tindel::detail::ScoredItem> items, tindel::Measure measure,
                         bool header = true);
