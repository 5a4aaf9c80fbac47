// The drawing of an alignment: one note per symbol, one joining line per pair, matched notes
// coloured and placed at the pitch they are compared at, the stretch only for local alignments,
// and a width that fits a laptop screen for 600 notes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "tindel/tindel.h"
#include "render/alignmentSvg.h"
#include "render/markup.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// The value of attribute name in the first element that starts with tag at or after from.
int attribute(const std::string& svg, const std::string& tag, const std::string& name,
              std::size_t from = 0) {
    const std::size_t element = svg.find(tag, from);
    const std::size_t at = svg.find(" " + name + "=\"", element);
    return std::stoi(svg.substr(at + name.size() + 3));
}

TEST(AlignmentSvg, OneNotePerSymbolAndOneLinePerPair) {
    const bytes query = {60, 62, 64, 65, 67}, item = {65, 67, 70, 69, 70, 72, 50};
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "local" : "global");
        const tindel::Alignment alignment =
            local ? tindel::alignLocal(query, item) : tindel::align(query, item);
        ASSERT_EQ(alignment.pairs.size(), 5u);
        const std::string svg = tindel::detail::alignmentSvg(query, item, alignment, local);
        EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
        EXPECT_EQ(svg.substr(svg.size() - 6), "</svg>");
        EXPECT_EQ(count(svg, "<rect class=\"note query"), query.size());
        EXPECT_EQ(count(svg, "<rect class=\"note item"), item.size());
        EXPECT_EQ(count(svg, " matched\""), 2 * alignment.pairs.size());
        EXPECT_EQ(count(svg, "<line class=\"pair\""), alignment.pairs.size());
        EXPECT_EQ(count(svg, "class=\"stretch\""), local ? 1u : 0u);
        EXPECT_NE(svg.find("transposition +5, distance " + std::to_string(alignment.distance)),
                  std::string::npos);
        EXPECT_EQ(svg.find("<script"), std::string::npos);
    }
}

// Each note's drawn pitch and height; in one strip y + pitch * height is the same for every note.
struct drawnNote {
    int pitch, y, height;
};
std::vector<drawnNote> notesOf(const std::string& svg, const std::string& strip) {
    std::vector<drawnNote> notes;
    const std::string tag = "<rect class=\"note " + strip;
    for (std::size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1))
        notes.push_back({attribute(svg, tag, "data-pitch", at), attribute(svg, tag, "y", at),
                         attribute(svg, tag, "height", at)});
    return notes;
}

// The query is drawn at its pitches plus the transposition, so each matched note sits at the
// height its partner has in the item's strip.
TEST(AlignmentSvg, TheQueryIsDrawnTransposed) {
    const bytes query = {40, 47, 43, 10}, item = {30, 52, 45, 48, 20};
    const tindel::Alignment alignment = tindel::align(query, item);
    ASSERT_EQ(alignment.transposition, 5);
    ASSERT_EQ(alignment.pairs.size(), 2u);
    const std::string svg = tindel::detail::alignmentSvg(query, item, alignment, false);
    const std::vector<drawnNote> queryNotes = notesOf(svg, "query"), itemNotes = notesOf(svg, "item");
    ASSERT_EQ(queryNotes.size(), query.size());
    ASSERT_EQ(itemNotes.size(), item.size());
    for (std::size_t p = 0; p < query.size(); ++p) EXPECT_EQ(queryNotes[p].pitch, query[p] + 5);
    for (std::size_t j = 0; j < item.size(); ++j) EXPECT_EQ(itemNotes[j].pitch, item[j]);
    for (const auto* notes : {&queryNotes, &itemNotes})
        for (const drawnNote& note : *notes)
            EXPECT_EQ(note.y + note.pitch * note.height,
                      notes->front().y + notes->front().pitch * notes->front().height);
    const int between = itemNotes[alignment.pairs[0].second].y - queryNotes[alignment.pairs[0].first].y;
    EXPECT_GT(between, 0);
    for (const auto& [p, j] : alignment.pairs) EXPECT_EQ(itemNotes[j].y - queryNotes[p].y, between);
}

TEST(AlignmentSvg, SixHundredNotesFitALaptopScreen) {
    std::mt19937 random(600);
    bytes a(600), b(600);
    for (auto& c : a) c = static_cast<std::uint8_t>(48 + random() % 36);
    for (auto& c : b) c = static_cast<std::uint8_t>(48 + random() % 36);
    const tindel::Alignment alignment = tindel::align(a, b);
    const std::string svg = tindel::detail::alignmentSvg(a, b, alignment, false);
    EXPECT_LE(attribute(svg, "<svg", "width"), 1280);
    EXPECT_EQ(count(svg, "<line class=\"pair\""), alignment.pairs.size());
}

TEST(AlignmentSvg, RefusesWhatCannotBeDrawn) {
    const bytes query = {60, 62}, item = {65, 67};
    const tindel::Alignment cases[] = {
        {4, 256, {}},          // beyond the byte range, where nothing can match
        {4, -1000000000, {}},
        {2, 0, {{0, 2}}},      // a pair past the end of the item
        {2, 0, {{2, 0}}},      // a pair past the end of the query
    };
    for (const tindel::Alignment& alignment : cases)
        EXPECT_THROW(tindel::detail::alignmentSvg(query, item, alignment, false), std::invalid_argument);
    EXPECT_NO_THROW(tindel::detail::alignmentSvg(query, item, {4, 255, {}}, false));
}

TEST(AlignmentSvg, EmptySequencesDrawEmptyStrips) {
    const bytes none, some = {1, 2};
    for (const auto& [a, b] : {std::pair{none, none}, std::pair{none, some}, std::pair{some, none}}) {
        const tindel::Alignment alignment = tindel::alignLocal(a, b);
        const std::string svg = tindel::detail::alignmentSvg(a, b, alignment, true);
        EXPECT_EQ(count(svg, "<rect class=\"note"), a.size() + b.size());
        EXPECT_EQ(count(svg, "<line class=\"pair\""), 0u);
        EXPECT_EQ(count(svg, "class=\"stretch\""), 0u);
    }
}

}  // namespace
