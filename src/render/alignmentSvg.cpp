#include "render/alignmentSvg.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tindel::detail {

// Colours of the Okabe-Ito palette (blue, orange, sky blue), told apart with every kind of
// colour blindness, and a grey lighter than all of them.
const AlignmentColours alignmentColours{"#0072B2", "#E69F00", "#56B4E9", "#BBBBBB"};

namespace {

constexpr const char* gridColour = "#E8E8E8";
constexpr const char* stripColour = "#F7F7F7";  // behind each strip, to show its extent

constexpr int labelWidth = 72;   // left margin holding the strip names
constexpr int margin = 8;        // around the drawing
constexpr int captionHeight = 24;
constexpr int gapHeight = 44;    // between the strips, where the pairs are joined
constexpr int widestRoll = 1200; // the note area that 600 notes fill at 2 pixels each

// The drawing's geometry: pixels per note and per semitone, the pitch range shared by both
// strips, and how many notes each strip is moved right so that the first pair lines up.
struct layout {
    int noteWidth;
    int pitchHeight;
    int lowest, highest;
    std::size_t queryShift, itemShift;  // notes, each at most the other strip's extra length
    int queryTop, itemTop, stripHeight;

    int x(std::size_t index, std::size_t shift) const {
        return labelWidth + static_cast<int>(index + shift) * noteWidth;
    }
    int y(int pitch, int top) const { return top + (highest - pitch) * pitchHeight; }
};

layout layOut(Sequence query, Sequence item, const Alignment& alignment) {
    layout l{};
    // The shorter strip moves right, towards lining its first pair up with its partner, as far
    // as it stays within the longer one.
    const std::size_t across = std::max({query.size(), item.size(), std::size_t{1}});
    l.queryShift = l.itemShift = 0;
    if (!alignment.pairs.empty()) {
        const auto [p, j] = alignment.pairs.front();
        if (j > p) l.queryShift = std::min(j - p, across - query.size());
        else l.itemShift = std::min(p - j, across - item.size());
    }
    l.noteWidth = static_cast<int>(std::clamp<std::size_t>(widestRoll / across, 2, 16));
    // Pitches as drawn: the item's, and the query's moved by the transposition.
    l.lowest = 255;
    l.highest = 0;
    for (std::uint8_t c : item) {
        l.lowest = std::min<int>(l.lowest, c);
        l.highest = std::max<int>(l.highest, c);
    }
    for (std::uint8_t c : query) {
        const int shifted = static_cast<int>(c) + alignment.transposition;
        l.lowest = std::min(l.lowest, shifted);
        l.highest = std::max(l.highest, shifted);
    }
    if (l.lowest > l.highest) l.lowest = l.highest = 60;  // nothing to draw
    const int range = l.highest - l.lowest + 1;
    // At least 3 pixels a semitone, so that a note of a long melody is still a visible mark.
    l.pitchHeight = std::clamp(150 / range, 3, 8);
    l.stripHeight = range * l.pitchHeight;
    l.queryTop = margin + captionHeight;
    l.itemTop = l.queryTop + l.stripHeight + gapHeight;
    return l;
}

std::string signedNumber(int value) {
    std::string text = std::to_string(value);
    if (value > 0) text.insert(text.begin(), '+');
    return text;
}

void append(std::string& out, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) out += part;
}

// Light lines at every C, so that pitches can be read off both strips.
void drawGrid(std::string& out, const layout& l, int top, int width) {
    for (int pitch = l.lowest; pitch <= l.highest; ++pitch) {
        if (pitch % 12 != 0) continue;
        const std::string y = std::to_string(l.y(pitch, top) + l.pitchHeight);
        append(out, {"<line x1=\"", std::to_string(labelWidth), "\" y1=\"", y, "\" x2=\"",
                     std::to_string(labelWidth + width), "\" y2=\"", y, "\" stroke=\"", gridColour,
                     "\"/>"});
    }
}

// The notes of one strip, each moved by transposition and offset notes to the right.
void drawNotes(std::string& out, const layout& l, Sequence notes, int transposition,
               std::size_t offset, int top, const std::vector<bool>& matched, const char* strip) {
    // Notes a pixel apart while there is room; narrower ones touch, as a gap would leave a
    // one-pixel speck per note.
    const int width = l.noteWidth >= 4 ? l.noteWidth - 1 : l.noteWidth;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const bool isMatched = matched[i];
        const int pitch = static_cast<int>(notes[i]) + transposition;
        append(out, {"<rect class=\"note ", strip, isMatched ? " matched" : " unmatched",
                     "\" data-pitch=\"", std::to_string(pitch), "\" x=\"",
                     std::to_string(l.x(i, offset)), "\" y=\"", std::to_string(l.y(pitch, top)),
                     "\" width=\"",
                     std::to_string(width), "\" height=\"", std::to_string(l.pitchHeight),
                     "\" fill=\"",
                     isMatched ? alignmentColours.matched : alignmentColours.unmatched, "\"/>"});
    }
}

}  // namespace

std::string alignmentSvg(Sequence query, Sequence item, const Alignment& alignment, bool local) {
    // The strips span every pitch drawn, so a transposition beyond the byte range would make a
    // drawing of millions of empty rows; no such transposition matches a note anyway.
    if (alignment.transposition < -255 || alignment.transposition > 255)
        throw std::invalid_argument("alignmentSvg: the transposition must lie in -255..255");
    for (const auto& [p, j] : alignment.pairs)
        if (p >= query.size() || j >= item.size())
            throw std::invalid_argument("alignmentSvg: a pair lies outside the sequences");
    const layout l = layOut(query, item, alignment);
    const std::size_t across = std::max(query.size(), item.size());
    const int rollWidth = static_cast<int>(across) * l.noteWidth;
    const int width = labelWidth + rollWidth + margin;
    const int height = l.itemTop + l.stripHeight + margin;

    std::vector<bool> queryMatched(query.size(), false), itemMatched(item.size(), false);
    for (const auto& [p, j] : alignment.pairs) {
        queryMatched[p] = true;
        itemMatched[j] = true;
    }

    std::string caption = "transposition " + signedNumber(alignment.transposition) +
                          ", distance " + std::to_string(alignment.distance) + ", " +
                          std::to_string(alignment.pairs.size()) + " matched notes";
    if (local && !alignment.pairs.empty())
        caption += ", item notes " + std::to_string(alignment.pairs.front().second + 1) + " to " +
                   std::to_string(alignment.pairs.back().second + 1);

    std::string out;
    append(out, {"<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"alignment\" width=\"",
                 std::to_string(width), "\" height=\"", std::to_string(height),
                 "\" viewBox=\"0 0 ", std::to_string(width), " ", std::to_string(height),
                 "\" role=\"img\" font-family=\"sans-serif\" font-size=\"12\">"});
    append(out, {"<title>", caption, "</title>"});
    append(out, {"<text x=\"", std::to_string(margin), "\" y=\"", std::to_string(margin + 12),
                 "\" fill=\"#000000\">", caption, "</text>"});

    for (const int top : {l.queryTop, l.itemTop})
        append(out, {"<rect class=\"strip\" x=\"", std::to_string(labelWidth), "\" y=\"",
                     std::to_string(top), "\" width=\"", std::to_string(rollWidth),
                     "\" height=\"", std::to_string(l.stripHeight), "\" fill=\"", stripColour,
                     "\"/>"});
    if (local && !alignment.pairs.empty()) {
        const int from = l.x(alignment.pairs.front().second, l.itemShift);
        const int to = l.x(alignment.pairs.back().second + 1, l.itemShift);
        append(out, {"<rect class=\"stretch\" x=\"", std::to_string(from), "\" y=\"",
                     std::to_string(l.itemTop - 4), "\" width=\"", std::to_string(to - from),
                     "\" height=\"", std::to_string(l.stripHeight + 8), "\" fill=\"",
                     alignmentColours.stretch, "\" fill-opacity=\"0.3\"/>"});
    }
    drawGrid(out, l, l.queryTop, rollWidth);
    drawGrid(out, l, l.itemTop, rollWidth);
    const int labelBaseline = l.stripHeight / 2 + 4;
    append(out, {"<text x=\"", std::to_string(margin), "\" y=\"",
                 std::to_string(l.queryTop + labelBaseline), "\" fill=\"#000000\">query ",
                 signedNumber(alignment.transposition), "</text>"});
    append(out, {"<text x=\"", std::to_string(margin), "\" y=\"",
                 std::to_string(l.itemTop + labelBaseline), "\" fill=\"#000000\">item</text>"});

    // One line per pair, from the bottom of the query strip to the top of the item strip.
    const int half = l.noteWidth / 2;
    const std::string fromY = std::to_string(l.queryTop + l.stripHeight);
    const std::string toY = std::to_string(l.itemTop);
    for (const auto& [p, j] : alignment.pairs)
        append(out, {"<line class=\"pair\" x1=\"", std::to_string(l.x(p, l.queryShift) + half),
                     "\" y1=\"", fromY, "\" x2=\"", std::to_string(l.x(j, l.itemShift) + half),
                     "\" y2=\"", toY, "\" stroke=\"", alignmentColours.pair, "\"/>"});

    drawNotes(out, l, query, alignment.transposition, l.queryShift, l.queryTop, queryMatched,
              "query");
    drawNotes(out, l, item, 0, l.itemShift, l.itemTop, itemMatched, "item");
    out += "</svg>";
    return out;
}

}  // namespace tindel::detail
