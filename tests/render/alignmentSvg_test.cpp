// The drawing of an alignment: one note per symbol, one joining line per pair, matched notes
// coloured and placed at the pitch they are compared at, the stretch only for local alignments,
// notes never narrower than a readable width, a pitch axis named from the pitches drawn, and a
// local alignment drawn around its passage at the query's scale.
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

// The x of every note of a strip, in order.
std::vector<int> xsOf(const std::string& svg, const std::string& strip) {
    std::vector<int> xs;
    const std::string tag = "<rect class=\"note " + strip;
    for (std::size_t at = svg.find(tag); at != std::string::npos; at = svg.find(tag, at + 1))
        xs.push_back(attribute(svg, tag, "x", at));
    return xs;
}

// Up to 150 notes the drawing fits a laptop screen; beyond, notes keep their readable width and
// the drawing grows (the page scrolls it).
TEST(AlignmentSvg, NotesKeepAReadableWidth) {
    std::mt19937 random(600);
    for (const std::size_t length : {5, 150, 600}) {
        SCOPED_TRACE(length);
        bytes a(length), b(length);
        for (auto& c : a) c = static_cast<std::uint8_t>(48 + random() % 36);
        for (auto& c : b) c = static_cast<std::uint8_t>(48 + random() % 36);
        const tindel::Alignment alignment = tindel::align(a, b);
        const std::string svg = tindel::detail::alignmentSvg(a, b, alignment, false);
        const std::vector<int> xs = xsOf(svg, "item");
        ASSERT_EQ(xs.size(), length);
        for (std::size_t j = 1; j < xs.size(); ++j)
            EXPECT_GE(xs[j] - xs[j - 1], tindel::detail::minNoteWidth);
        EXPECT_GE(attribute(svg, "<rect class=\"note", "width"), tindel::detail::minNoteWidth - 2);
        if (length <= 150) {
            EXPECT_LE(attribute(svg, "<svg", "width"), 1280);
        }
        EXPECT_GE(attribute(svg, "<svg", "width"),
                  static_cast<int>(length) * tindel::detail::minNoteWidth);
        EXPECT_EQ(count(svg, "<line class=\"pair\""), alignment.pairs.size());
    }
}

// The pitch axis names every C drawn and no pitch outside the strips; every matched note and
// every unmatched one has its own colour.
TEST(AlignmentSvg, PitchAxisAndColours) {
    const bytes query = {58, 60, 62, 61}, item = {50, 53, 55, 57, 72, 59, 30};
    const tindel::Alignment alignment = tindel::align(query, item, -3);
    ASSERT_EQ(alignment.pairs.size(), 3u);  // 55, 57, 59
    const std::string svg = tindel::detail::alignmentSvg(query, item, alignment, false);
    // Pitches 30 to 72 in both strips: C2 (36) to C5 (72) named twice each, F#1 never.
    for (const char* name : {">C2<", ">C3<", ">C4<", ">C5<"}) EXPECT_EQ(count(svg, name), 2u) << name;
    EXPECT_EQ(count(svg, ">C1<"), 0u);
    EXPECT_EQ(count(svg, ">C6<"), 0u);
    EXPECT_EQ(count(svg, "class=\"tick\""), 2u * (72 - 30 + 1));
    EXPECT_EQ(count(svg, std::string(" matched\" data-pitch")), 6u);
    EXPECT_EQ(count(svg, std::string("fill=\"") + tindel::detail::alignmentColours.matched + "\"/>"), 6u);
    EXPECT_EQ(count(svg, std::string("fill=\"") + tindel::detail::alignmentColours.unmatched + "\"/>"),
              query.size() + item.size() - 6);
    EXPECT_EQ(tindel::detail::noteName(60), "C4");
    EXPECT_EQ(tindel::detail::noteName(0), "C-1");
    EXPECT_EQ(tindel::detail::noteName(70), "A#4");
    EXPECT_EQ(tindel::detail::noteName(-1), "B-2");
}

// A phrase inside a long tune: the item is drawn from a little before its passage to a little
// after, at the width of the query's notes, each pair's two notes one above the other; the
// notes outside the passage are context, the unmatched ones inside it stand out.
TEST(AlignmentSvg, LocalAlignmentDrawsThePassageAtTheQuerysScale) {
    std::mt19937 random(15);
    bytes tune(600);
    for (auto& c : tune) c = static_cast<std::uint8_t>(55 + random() % 20);
    bytes phrase(tune.begin() + 400, tune.begin() + 415);
    for (auto& c : phrase) c = static_cast<std::uint8_t>(c + 3);
    phrase[7] = 100;  // one wrong note
    const tindel::Alignment alignment = tindel::alignLocal(phrase, tune);
    ASSERT_EQ(alignment.transposition, -3);
    ASSERT_EQ(alignment.pairs.size(), 14u);
    const std::string svg = tindel::detail::alignmentSvg(phrase, tune, alignment, true);
    const tindel::detail::DrawnNotes drawn = tindel::detail::drawnItemNotes(phrase, tune, alignment, true);
    EXPECT_EQ(drawn.first, alignment.pairs.front().second - tindel::detail::localContext);
    EXPECT_EQ(drawn.last, alignment.pairs.back().second + 1 + tindel::detail::localContext);
    EXPECT_EQ(count(svg, "<rect class=\"note item"), drawn.last - drawn.first);
    EXPECT_EQ(count(svg, "<rect class=\"note item context"), 2 * tindel::detail::localContext);
    EXPECT_EQ(count(svg, "<rect class=\"note query unmatched"), 1u);
    EXPECT_EQ(count(svg, "<line class=\"pair\""), alignment.pairs.size());
    EXPECT_NE(svg.find("item notes 401 to 415 of 600"), std::string::npos);
    const std::vector<int> queryXs = xsOf(svg, "query"), itemXs = xsOf(svg, "item");
    for (const auto& [p, j] : alignment.pairs) EXPECT_EQ(queryXs[p], itemXs[j - drawn.first]);
    EXPECT_GE(queryXs[1] - queryXs[0], 20);  // wide notes: the drawing spans 47 of them
    EXPECT_LE(attribute(svg, "<svg", "width"), 1280);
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
        EXPECT_EQ(count(svg, "<rect class=\"note item"), b.size());
        EXPECT_EQ(count(svg, "<line class=\"pair\""), 0u);
        EXPECT_EQ(count(svg, "class=\"stretch\""), 0u);
    }
}

}  // namespace
