/*
 * Turns ranked scores into the text cells of a table. The column names and the cells of a row are
 * built by separate functions that test the measure at matching places, so cell i belongs under
 * name i and a column added to one must be added to the other. A value that does not exist becomes
 * an empty cell, which keeps the later cells in place.
 */
#include "render/resultTable.h"

#include <charconv>

#include "text/printablePath.h"

namespace tindel::detail {

bool measureHasEnd(Measure measure) {
    return measure == Measure::local || measure == Measure::occurrences;
}

// A negative distance marks a score with no passage to describe.
bool hasClosest(const Score& score) { return score.distance >= 0; }

std::string formatValue(const Score& score, Measure measure) {
    if (measure == Measure::occurrences) return std::to_string(score.occurrences);
    if (measure != Measure::normalized) return std::to_string(score.distance);
    // The shortest form of a double fits well within 64 characters, so there is no overflow to
    // check for. std::to_chars writes no terminating null, hence the end pointer below.
    char text[64];
    const auto written = std::to_chars(text, text + sizeof text, scoreValue(score, measure));
    return std::string(text, written.ptr);
}

std::vector<std::string> resultHeader(Measure measure) {
    std::vector<std::string> fields{"rank", "query", "item"};
    if (measure == Measure::occurrences) fields.push_back("occurrences");
    fields.push_back("distance");
    fields.push_back("transposition");
    if (measureHasEnd(measure)) {
        fields.push_back("start");
        fields.push_back("end");
    }
    fields.push_back("query_length");
    fields.push_back("item_length");
    return fields;
}

std::vector<std::string> resultFields(std::size_t rank, const std::string& queryPath,
                                      const Ranked& item, Measure measure) {
    const Score& score = item.score;
    const bool closest = hasClosest(score);
    std::vector<std::string> fields{std::to_string(rank), printablePath(queryPath.c_str()),
                                    printablePath(item.name.c_str())};
    if (measure == Measure::occurrences) fields.push_back(std::to_string(score.occurrences));
    // The distance column of the normalized measure holds its value.
    const std::string distance = measure == Measure::normalized
                                     ? formatValue(score, measure)
                                     : std::to_string(score.distance);
    // An occurrences row without a passage has four empty cells here, up to the end column, and
    // then the two lengths.
    fields.push_back(closest ? distance : "");
    fields.push_back(closest ? std::to_string(score.transposition) : "");
    if (measureHasEnd(measure)) {
        fields.push_back(closest ? std::to_string(score.start) : "");
        fields.push_back(closest ? std::to_string(score.end) : "");
    }
    fields.push_back(std::to_string(score.queryLength));
    fields.push_back(std::to_string(score.itemLength));
    return fields;
}

}  // namespace tindel::detail
