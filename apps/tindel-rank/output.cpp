/*
 * Renders rankings as tab- or comma-separated tables or as JSON, and scores as a CSV matrix,
 * handing back one finished string; nothing is printed here. Tables and the matrix gather a line's
 * fields in a vector and share one line writer, which picks separators and quoting, while JSON
 * grows as a tree and is dumped at the end. The order of results within a query is taken as given,
 * so a rank is the position in that list.
 */
#include "output.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "render/resultTable.h"
#include "text/printablePath.h"

using tindel::detail::printablePath;

namespace {

using tindel::Measure;

// One field of a CSV line: quoted when it holds a comma or a quote (quotes doubled).
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        // The doubled quote keeps it from ending the field: a"b comes out as "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void appendLine(std::string& out, const std::vector<std::string>& fields, Format format) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out += format == Format::csv ? ',' : '\t';
        out += format == Format::csv ? csvField(fields[i]) : fields[i];
    }
    out += '\n';
}

std::string json(const std::vector<QueryRanking>& rankings, const tindel::RankOptions& options,
                 ItemCounts counts) {
    const Measure measure = options.measure;
    // The ordered variant prints keys in the order they are first assigned, so moving a statement
    // below moves its key in the output.
    nlohmann::ordered_json document;
    document["measure"] = std::string(tindel::measureName(measure));
    if (measure == Measure::occurrences) document["k"] = options.k;
    // Set before the loop so that a run without queries still prints an empty array instead of
    // lacking the key; the results of an entry are treated alike.
    document["queries"] = nlohmann::ordered_json::array();
    for (const QueryRanking& query : rankings) {
        nlohmann::ordered_json entry;
        entry["query"] = printablePath(query.path.c_str());
        entry["query_length"] = query.length;
        entry["results"] = nlohmann::ordered_json::array();
        std::size_t rank = 0;
        for (const tindel::Ranked& item : query.ranked) {
            const tindel::Score& score = item.score;
            nlohmann::ordered_json result;
            result["rank"] = ++rank;
            result["item"] = printablePath(item.name.c_str());
            if (measure == Measure::occurrences) result["occurrences"] = score.occurrences;
            // Null keeps a score without a closest passage apart from one at distance 0.
            if (!tindel::detail::hasClosest(score)) {
                result["distance"] = nullptr;
                result["transposition"] = nullptr;
                result["start"] = nullptr;
                result["end"] = nullptr;
            } else {
                if (measure == Measure::normalized)
                    result["distance"] = tindel::scoreValue(score, measure);
                else
                    result["distance"] = score.distance;
                result["transposition"] = score.transposition;
                if (tindel::detail::measureHasEnd(measure)) {
                    result["start"] = score.start;
                    result["end"] = score.end;
                }
            }
            result["item_length"] = score.itemLength;
            entry["results"].push_back(std::move(result));
        }
        document["queries"].push_back(std::move(entry));
    }
    document["items"] = counts.scored;
    document["skipped"] = counts.skipped;
    // With its default settings dump throws on text that is not valid UTF-8, so strings must be
    // valid by the time they enter the tree.
    return document.dump(2) + "\n";
}

}  // namespace

std::string formatRankings(const std::vector<QueryRanking>& rankings,
                           const tindel::RankOptions& options, Format format, ItemCounts counts,
                           bool header) {
    if (format == Format::json) return json(rankings, options, counts);
    std::string out;
    if (header) appendLine(out, tindel::detail::resultHeader(options.measure), format);
    for (const QueryRanking& query : rankings) {
        std::size_t rank = 0;
        for (const tindel::Ranked& item : query.ranked)
            appendLine(out, tindel::detail::resultFields(++rank, query.path, item, options.measure),
                       format);
    }
    return out;
}

// Every item must hold a score for each query, in the order of queryPaths, since scores is indexed
// by the query's position. The items come by value because they are sorted here.
std::string formatMatrix(const std::vector<std::string>& queryPaths,
                         std::vector<tindel::detail::ScoredItem> items, Measure measure,
                         bool header) {
    // The index breaks ties between equal names, which std::sort could leave in either order:
    // b(0), a(2), a(1) become a(1), a(2), b(0). Header and rows walk this same sorted list, which
    // keeps the columns aligned.
    std::sort(items.begin(), items.end(),
              [](const tindel::detail::ScoredItem& a, const tindel::detail::ScoredItem& b) {
                  return a.name != b.name ? a.name < b.name : a.index < b.index;
              });
    std::string out;
    std::vector<std::string> fields{"query"};
    for (const tindel::detail::ScoredItem& item : items) fields.push_back(printablePath(item.name.c_str()));
    if (header) appendLine(out, fields, Format::csv);
    for (std::size_t q = 0; q < queryPaths.size(); ++q) {
        fields.assign(1, printablePath(queryPaths[q].c_str()));
        for (const tindel::detail::ScoredItem& item : items)
            fields.push_back(tindel::detail::formatValue(item.scores[q], measure));
        appendLine(out, fields, Format::csv);
    }
    return out;
}
