#include "render/alignmentSvg.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tindel::detail {

// Colours of the Okabe-Ito palette, told apart with every kind of colour blindness: blue for
// matched notes, orange for the lines joining them, sky blue behind a local passage, and
// vermilion for unmatched notes, which must stand out even when one is alone among hundreds;
// grey for the notes around a local passage, which take no part in it.
const AlignmentColours alignmentColours{"#0072B2", "#E69F00", "#56B4E9", "#D55E00", "#BBBBBB"};

std::string noteName(int pitch) {
    static const char* const names[12] = {"C",  "C#", "D",  "D#", "E",  "F",
                                          "F#", "G",  "G#", "A",  "A#", "B"};
    // Transposed query notes may lie outside 0..127; octaves round down.
    const int octave = (pitch >= 0 ? pitch / 12 : (pitch - 11) / 12) - 1;
    const int step = pitch - (octave + 1) * 12;
    return names[step] + std::to_string(octave);
}

namespace {

constexpr const char* stripColour = "#F7F7F7";     // behind each strip, to show its extent
constexpr const char* blackKeyColour = "#E9E9E9";  // the rows of C#, D#, F#, G#, A#
constexpr const char* octaveColour = "#BDBDBD";    // the line under each C
constexpr const char* axisColour = "#555555";

constexpr int margin = 8;          // around the drawing
constexpr int captionHeight = 22;  // the line of the transposition and distance
constexpr int nameHeight = 16;     // the name of the query's strip, above it
constexpr int axisWidth = 52;      // the pitch axis at the left of the strips
constexpr int gapHeight = 52;      // between the strips, where the pairs are joined
constexpr int indexHeight = 20;    // the item's note numbers, below it
constexpr int widestRoll = 1200;   // the note area that 150 notes fill at the widest notes
constexpr int widestNote = 24;

// The drawing's geometry. Notes sit in columns: query note i in column queryShift + i, item
// note j in column itemShift + j; columns from to to (excluded) are drawn.
struct Layout {
    std::size_t queryShift = 0, itemShift = 0;
    std::size_t from = 0, to = 1;
    int noteWidth = 0, pitchHeight = 0;
    int lowest = 60, highest = 60;
    int queryTop = 0, itemTop = 0, stripHeight = 0;

    int x(std::size_t column) const {
        return axisWidth + static_cast<int>(column - from) * noteWidth;
    }
    int y(int pitch, int top) const { return top + (highest - pitch) * pitchHeight; }
    int rollWidth() const { return static_cast<int>(to - from) * noteWidth; }
};

// The columns: for a global alignment the shorter strip moves right, towards lining its first
// pair up with its partner, as far as it stays within the longer one; for a local one the query
// sits over its passage, and the item is cut to the passage with context on each side.
Layout columnsOf(Sequence query, Sequence item, const Alignment& alignment, bool local) {
    Layout l;
    const std::size_t m = query.size(), n = item.size();
    if (local && !alignment.pairs.empty()) {
        const auto [p, j] = alignment.pairs.front();
        const std::size_t last = alignment.pairs.back().second;
        l.queryShift = j > p ? j - p : 0;
        l.itemShift = p > j ? p - j : 0;
        const std::size_t start = l.itemShift + j, end = l.itemShift + last + 1;
        l.from = std::min(l.queryShift,
                          std::max(l.itemShift, start > localContext ? start - localContext : 0));
        l.to = std::max(l.queryShift + m, std::min(l.itemShift + n, end + localContext));
        return l;
    }
    const std::size_t across = std::max({m, n, std::size_t{1}});
    if (!alignment.pairs.empty()) {
        const auto [p, j] = alignment.pairs.front();
        if (j > p) l.queryShift = std::min(j - p, across - m);
        else l.itemShift = std::min(p - j, across - n);
    }
    l.to = across;
    return l;
}

Layout layOut(Sequence query, Sequence item, const Alignment& alignment, bool local) {
    Layout l = columnsOf(query, item, alignment, local);
    const DrawnNotes drawn = drawnItemNotes(query, item, alignment, local);
    l.noteWidth = static_cast<int>(std::clamp<std::size_t>(
        widestRoll / std::max<std::size_t>(1, l.to - l.from), minNoteWidth, widestNote));
    // Pitches as drawn: the item's, and the query's moved by the transposition.
    int lowest = 1000, highest = -1000;
    for (std::size_t j = drawn.first; j < drawn.last; ++j) {
        lowest = std::min<int>(lowest, item[j]);
        highest = std::max<int>(highest, item[j]);
    }
    for (const std::uint8_t c : query) {
        const int shifted = static_cast<int>(c) + alignment.transposition;
        lowest = std::min(lowest, shifted);
        highest = std::max(highest, shifted);
    }
    if (lowest <= highest) {
        l.lowest = lowest;
        l.highest = highest;
    }
    const int range = l.highest - l.lowest + 1;
    l.pitchHeight = std::clamp(180 / range, 5, 14);
    l.stripHeight = range * l.pitchHeight;
    l.queryTop = margin + captionHeight + nameHeight;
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

std::string number(long long value) { return std::to_string(value); }

void rect(std::string& out, const std::string& attributes, int x, int y, int width, int height,
          const char* fill) {
    append(out, {"<rect", attributes, " x=\"", number(x), "\" y=\"", number(y), "\" width=\"",
                 number(width), "\" height=\"", number(height), "\" fill=\"", fill, "\"/>"});
}

void line(std::string& out, const std::string& attributes, int x1, int y1, int x2, int y2,
          const char* colour) {
    append(out, {"<line", attributes, " x1=\"", number(x1), "\" y1=\"", number(y1), "\" x2=\"",
                 number(x2), "\" y2=\"", number(y2), "\" stroke=\"", colour, "\"/>"});
}

void text(std::string& out, int x, int y, const std::string& words, const char* anchor = "start",
          const char* extra = "") {
    append(out, {"<text x=\"", number(x), "\" y=\"", number(y), "\" text-anchor=\"", anchor, "\"",
                 extra, ">", words, "</text>"});
}

bool isBlackKey(int pitch) {
    const int step = ((pitch % 12) + 12) % 12;
    return step == 1 || step == 3 || step == 6 || step == 8 || step == 10;
}

// The background of one strip as a piano roll: the rows of the black keys shaded, a line under
// every C, and the pitch axis at the left: a tick per semitone, the name of every C, of every E
// and G too where the rows leave room, and of every natural note where they are tall.
void drawStrip(std::string& out, const Layout& l, int top) {
    const int width = l.rollWidth();
    rect(out, " class=\"strip\"", axisWidth, top, width, l.stripHeight, stripColour);
    for (int pitch = l.lowest; pitch <= l.highest; ++pitch) {
        const int y = l.y(pitch, top);
        if (isBlackKey(pitch)) rect(out, "", axisWidth, y, width, l.pitchHeight, blackKeyColour);
        const bool c = ((pitch % 12) + 12) % 12 == 0;
        if (c) line(out, "", axisWidth, y + l.pitchHeight, axisWidth + width, y + l.pitchHeight,
                    octaveColour);
        const int middle = y + l.pitchHeight / 2;
        line(out, " class=\"tick\"", axisWidth - (c ? 7 : 3), middle, axisWidth, middle,
             axisColour);
        const int step = ((pitch % 12) + 12) % 12;
        const bool named = c || (l.pitchHeight >= 11 && !isBlackKey(pitch)) ||
                           (l.pitchHeight >= 6 && (step == 4 || step == 7));
        if (named)
            text(out, axisWidth - 9, middle + 4, noteName(pitch), "end",
                 " class=\"pitch-label\" font-size=\"11\" fill=\"#333333\"");
    }
    line(out, "", axisWidth, top, axisWidth, top + l.stripHeight, axisColour);
}

// The item's note numbers (from 1) below its strip: every step notes, step the first of 1, 2, 5,
// 10 that keeps the labels 40 pixels apart, and the first note drawn when the next label is far
// enough from it.
void drawNoteNumbers(std::string& out, const Layout& l, const DrawnNotes& drawn) {
    const std::size_t width = static_cast<std::size_t>(l.noteWidth);
    std::size_t step = 1;
    for (const std::size_t candidate : {1, 2, 5, 10}) {
        step = candidate;
        if (step * width >= 40) break;
    }
    const int top = l.itemTop + l.stripHeight;
    text(out, margin, top + 15, "note", "start", " font-size=\"11\" fill=\"#333333\"");
    for (std::size_t j = drawn.first; j < drawn.last; ++j) {
        const std::size_t past = (j + 1) % step;
        if (past != 0 && (j != drawn.first || (step - past) * width < 40)) continue;
        const int x = l.x(l.itemShift + j) + l.noteWidth / 2;
        line(out, "", x, top, x, top + 4, axisColour);
        text(out, x, top + 15, number(static_cast<long long>(j + 1)), "middle",
             " class=\"index-label\" font-size=\"11\" fill=\"#333333\"");
    }
}

// The notes of one strip from first to last, each moved by transposition, note i in column
// shift + i; those outside passage (first to last, excluded) are context.
void drawNotes(std::string& out, const Layout& l, Sequence notes, DrawnNotes drawn,
               DrawnNotes passage, int transposition, std::size_t shift, int top,
               const std::vector<bool>& matched, const char* strip) {
    // Two pixels apart, so that neighbours on one pitch read as separate notes.
    const int width = l.noteWidth - 2;
    for (std::size_t i = drawn.first; i < drawn.last; ++i) {
        const bool context = i < passage.first || i >= passage.last;
        const char* kind = context ? " context" : matched[i] ? " matched" : " unmatched";
        const char* fill = context     ? alignmentColours.context
                           : matched[i] ? alignmentColours.matched
                                        : alignmentColours.unmatched;
        const int pitch = static_cast<int>(notes[i]) + transposition;
        append(out, {"<rect class=\"note ", strip, kind, "\" data-pitch=\"", number(pitch),
                     "\" x=\"", number(l.x(shift + i) + 1), "\" y=\"", number(l.y(pitch, top)),
                     "\" width=\"", number(width), "\" height=\"", number(l.pitchHeight),
                     "\" rx=\"2\" fill=\"", fill, "\"/>"});
    }
}

}  // namespace

DrawnNotes drawnItemNotes(Sequence query, Sequence item, const Alignment& alignment, bool local) {
    const Layout l = columnsOf(query, item, alignment, local);
    DrawnNotes drawn;
    drawn.first = std::min(item.size(), l.from > l.itemShift ? l.from - l.itemShift : 0);
    drawn.last = std::max(drawn.first, std::min(item.size(), l.to - l.itemShift));
    return drawn;
}

std::string alignmentSvg(Sequence query, Sequence item, const Alignment& alignment, bool local) {
    // The strips span every pitch drawn, so a transposition beyond the byte range would make a
    // drawing of millions of empty rows; no such transposition matches a note anyway.
    if (alignment.transposition < -255 || alignment.transposition > 255)
        throw std::invalid_argument("alignmentSvg: the transposition must lie in -255..255");
    for (const auto& [p, j] : alignment.pairs)
        if (p >= query.size() || j >= item.size())
            throw std::invalid_argument("alignmentSvg: a pair lies outside the sequences");
    const Layout l = layOut(query, item, alignment, local);
    const DrawnNotes drawn = drawnItemNotes(query, item, alignment, local);
    const int width = axisWidth + l.rollWidth() + margin;
    const int height = l.itemTop + l.stripHeight + indexHeight + margin;

    std::vector<bool> queryMatched(query.size(), false), itemMatched(item.size(), false);
    for (const auto& [p, j] : alignment.pairs) {
        queryMatched[p] = true;
        itemMatched[j] = true;
    }

    std::string caption = "transposition " + signedNumber(alignment.transposition) +
                          ", distance " + number(alignment.distance) + ", " +
                          number(static_cast<long long>(alignment.pairs.size())) +
                          " matched notes";
    if (local && !alignment.pairs.empty())
        caption += ", item notes " + number(static_cast<long long>(alignment.pairs.front().second + 1)) +
                   " to " + number(static_cast<long long>(alignment.pairs.back().second + 1)) +
                   " of " + number(static_cast<long long>(item.size()));

    std::string out;
    append(out, {"<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"alignment\" width=\"",
                 number(width), "\" height=\"", number(height), "\" viewBox=\"0 0 ",
                 number(width), " ", number(height),
                 "\" role=\"img\" font-family=\"sans-serif\" font-size=\"12\">"});
    append(out, {"<title>", caption, "</title>"});
    text(out, margin, margin + 13, caption, "start", " fill=\"#000000\"");

    drawStrip(out, l, l.queryTop);
    drawStrip(out, l, l.itemTop);
    if (local && !alignment.pairs.empty()) {
        const int from = l.x(l.itemShift + alignment.pairs.front().second);
        const int to = l.x(l.itemShift + alignment.pairs.back().second + 1);
        append(out, {"<rect class=\"stretch\" x=\"", number(from), "\" y=\"",
                     number(l.itemTop - 4), "\" width=\"", number(to - from), "\" height=\"",
                     number(l.stripHeight + 8), "\" fill=\"", alignmentColours.stretch,
                     "\" fill-opacity=\"0.3\"/>"});
    }
    text(out, axisWidth, l.queryTop - 5,
         alignment.transposition == 0
             ? std::string("query")
             : "query, moved " + signedNumber(alignment.transposition) + " semitones",
         "start", " font-weight=\"600\" fill=\"#000000\"");
    text(out, margin, l.itemTop - 6, "item", "start", " font-weight=\"600\" fill=\"#000000\"");
    drawNoteNumbers(out, l, drawn);

    // One line per pair, from the bottom of the query strip to the top of the item strip. The
    // pairs increase in both strips, so the lines never cross, and notes of at least
    // minNoteWidth pixels keep neighbouring lines apart.
    const int half = l.noteWidth / 2;
    const int fromY = l.queryTop + l.stripHeight, toY = l.itemTop;
    for (const auto& [p, j] : alignment.pairs)
        line(out, " class=\"pair\" stroke-width=\"1.5\"", l.x(l.queryShift + p) + half, fromY,
             l.x(l.itemShift + j) + half, toY, alignmentColours.pair);

    // Around a local passage the item's notes are context; every other note is matched or not.
    DrawnNotes passage = drawn;
    if (local && !alignment.pairs.empty())
        passage = {alignment.pairs.front().second, alignment.pairs.back().second + 1};
    drawNotes(out, l, query, {0, query.size()}, {0, query.size()}, alignment.transposition,
              l.queryShift, l.queryTop, queryMatched, "query");
    drawNotes(out, l, item, drawn, passage, 0, l.itemShift, l.itemTop, itemMatched, "item");
    out += "</svg>";
    return out;
}

}  // namespace tindel::detail
