/*
 * Writes ranking results as one HTML page, handed piece by piece to a callback so that only the
 * current piece of text is buffered. After the head and a colour key comes a section per query:
 * its facts, a table, then each result's drawing or a message in its place. For the drawings the
 * items are loaded again by name and aligned afresh. The helpers append to one stream, which the
 * entry function empties at each hand-over, so the order of calls is the order of the page.
 */
#include "render/resultsPage.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "render/alignmentSvg.h"
#include "render/resultTable.h"
#include "text/printablePath.h"

namespace tindel::detail {

namespace {

// The page's look: the system's own sans-serif font, tables and headings that read at laptop
// width, and drawings that scroll sideways when they are wider than the window.
const char* const style = R"(
body { font-family: system-ui, sans-serif; color: #1a1a1a; background: #ffffff;
       margin: 1.5rem; line-height: 1.4; }
h1 { font-size: 1.5rem; margin: 0 0 0.3rem; }
h2 { font-size: 1.25rem; margin: 2rem 0 0.3rem; padding-top: 0.8rem;
     border-top: 2px solid #1a1a1a; }
h3 { font-size: 1rem; margin: 1.2rem 0 0.3rem; font-weight: 600; }
code, .path { font-family: ui-monospace, monospace; overflow-wrap: anywhere; }
.summary, .facts { margin: 0.2rem 0; }
.key { display: flex; flex-wrap: wrap; gap: 0.4rem 1.4rem; margin: 0.6rem 0 0; padding: 0;
       list-style: none; }
.swatch { display: inline-block; width: 1.6rem; height: 0.8rem; margin-right: 0.4rem;
          vertical-align: middle; border: 1px solid #555555; }
.swatch.line { height: 0; border: 0; border-top: 3px solid; }
table { border-collapse: collapse; margin: 0.6rem 0; }
th, td { padding: 0.2rem 0.6rem; border-bottom: 1px solid #d0d0d0; text-align: right;
         vertical-align: top; }
th { background: #f0f0f0; font-weight: 600; }
th.item, td.item { text-align: left; }
tbody tr:nth-child(even) { background: #f8f8f8; }
details { margin: 0.3rem 0; }
details p { font-family: ui-monospace, monospace; overflow-wrap: anywhere; margin: 0.3rem 0; }
.drawing { overflow-x: auto; border: 1px solid #d0d0d0; padding: 4px; }
.drawing svg { display: block; }
.missing { color: #8a3b00; font-weight: 600; }
)";

// text with the characters that HTML gives a meaning written as entities, for element content
// and quoted attribute values alike.
std::string escaped(const std::string& text) {
    // One pass over the input, so the ampersand of an entity just written is not escaped again:
    // "<&" becomes "&lt;&amp;". Other bytes pass through unchanged, which keeps UTF-8 sequences
    // whole.
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// A path as the page shows it: escaped for a terminal first (so it stays one line and shows
// every byte), then for HTML.
std::string shownPath(const std::string& path) { return escaped(printablePath(path.c_str())); }

// A MIDI note number with its name, such as "60 (C4)".
std::string pitchName(int pitch) {
    return std::to_string(pitch) + " (" + detail::noteName(pitch) + ")";
}

// The measure in words, as HTML.
std::string measureHtml(const RankOptions& options) {
    // This is markup, so the caller must insert the result as it stands; escaping it would show
    // the tags as text.
    const std::string distance = "d<sub>ID</sub><sup>t</sup>";
    switch (options.measure) {
        case Measure::global:
            return "global, the least indel distance under any transposition, " + distance;
        case Measure::normalized:
            return "normalized, " + distance + " divided by the two lengths together";
        case Measure::local:
            return "local, the least distance of the query to a passage of the item";
        case Measure::occurrences:
            return "occurrences, the end positions of passages within distance " +
                   std::to_string(options.k) + " of the query, most first";
    }
    // Reached only for a value that matches no case above. The name is escaped so that this path
    // returns HTML too.
    return escaped(std::string(measureName(options.measure)));
}

// The key to the colours of the drawings, as swatches in their colours.
void writeKey(std::ostream& out, bool local) {
    // swatch does two jobs: its leading space makes it a second class name, and whether it is
    // empty picks the CSS property. A line swatch has no height in the style sheet, so a
    // background would not show and the colour must go on its top border.
    const auto item = [&](const std::string& swatch, const char* colour, const char* what) {
        out << "<li><span class=\"swatch" << swatch << "\" style=\""
            << (swatch.empty() ? "background" : "border-top-color") << ": " << colour
            << "\"></span>" << what << "</li>\n";
    };
    out << "<ul class=\"key\">\n";
    item("", alignmentColours.matched, "matched note");
    item(" line", alignmentColours.pair, "line joining a matched pair");
    item("", alignmentColours.unmatched, "unmatched note");
    if (local) {
        item("", alignmentColours.stretch, "the item's passage nearest to the query");
        item("", alignmentColours.context, "the item's notes around it");
    }
    out << "</ul>\n";
}

// The query's facts: its length, its pitch range, and every pitch in a fold.
void writeQueryFacts(std::ostream& out, Sequence melody) {
    out << "<p class=\"facts\">" << melody.size() << (melody.size() == 1 ? " note" : " notes");
    if (!melody.empty()) {
        const auto [lowest, highest] = std::minmax_element(melody.begin(), melody.end());
        out << ", pitches " << pitchName(*lowest) << " to " << pitchName(*highest);
    }
    out << "</p>\n";
    if (melody.empty()) return;
    out << "<details><summary>The query's pitches</summary><p>";
    // The cast makes a byte-sized note print as a number; streamed as a character, pitch 60 would
    // come out as "<" and upset the markup.
    for (std::size_t i = 0; i < melody.size(); ++i)
        out << (i == 0 ? "" : " ") << static_cast<int>(melody[i]);
    out << "</p></details>\n";
}

// The anchor of result rank of query number q, both from 1.
std::string anchor(std::size_t q, std::size_t rank) {
    // Query 2 and rank 3 give q2-r3. The separator keeps 1 and 12 apart from 11 and 2, and the
    // name distinct from a section id such as q2. Table links and result ids both come from here,
    // so they stay in step.
    std::string name(1, 'q');
    name += std::to_string(q);
    name += "-r";
    name += std::to_string(rank);
    return name;
}

void writeTable(std::ostream& out, const PageQuery& query, std::size_t q, Measure measure) {
    // The columns of the text outputs but the query, which heads the section.
    std::vector<std::string> header = resultHeader(measure);
    // Index 1 is the query column both here and in each row below; the two erasures must match, or
    // names and cells would no longer line up.
    header.erase(header.begin() + 1);
    out << "<table class=\"results\">\n<thead><tr>";
    for (std::string name : header) {
        const bool item = name == "item";
        // query_length as "query length", which may wrap and keep the column narrow.
        std::replace(name.begin(), name.end(), '_', ' ');
        out << "<th" << (item ? " class=\"item\"" : "") << ">" << escaped(name) << "</th>";
    }
    out << "</tr></thead>\n<tbody>\n";
    std::size_t rank = 0;
    for (const Ranked& result : query.ranked) {
        // Ranks are positions in query.ranked counted from 1, as in the drawing loop of
        // writeResultsPage, so each link finds its result.
        ++rank;
        std::vector<std::string> fields = resultFields(rank, query.path, result, measure);
        fields.erase(fields.begin() + 1);
        out << "<tr>";
        for (std::size_t f = 0; f < fields.size(); ++f) {
            // The path has already been through printablePath in resultFields, so only the HTML
            // escaping is left; shownPath would apply the first step twice.
            if (header[f] == "item")
                out << "<td class=\"item path\"><a href=\"#" << anchor(q, rank) << "\">"
                    << escaped(fields[f]) << "</a></td>";
            else
                out << "<td>" << escaped(fields[f]) << "</td>";
        }
        out << "</tr>\n";
    }
    out << "</tbody>\n</table>\n";
}

// One result: its heading and its drawing, or why there is none.
void writeResult(std::ostream& out, const PageQuery& query, const Ranked& result, std::size_t q,
                 std::size_t rank, Measure measure, const ItemMelody& load) {
    out << "<article class=\"result\" id=\"" << anchor(q, rank) << "\">\n<h3>" << rank
        << ". <span class=\"path\">" << shownPath(result.name) << "</span></h3>\n";
    std::vector<std::uint8_t> item;
    try {
        // Only a std::runtime_error from this call becomes a message on the page. Other
        // exceptions, and those of the alignment and drawing below, pass to the caller with the
        // page unfinished.
        item = load(result.name);
    } catch (const std::runtime_error& error) {
        out << "<p class=\"missing\">No drawing: the item cannot be read again: "
            << escaped(error.what()) << "</p>\n</article>\n";
        return;
    }
    // A changed length is reported but does not stop the drawing, which uses the notes just loaded
    // and may therefore differ from the table's figures.
    if (item.size() != result.score.itemLength)
        out << "<p class=\"missing\">The item has changed since it was ranked: it now holds "
            << item.size() << " notes.</p>\n";
    const bool local = measure == Measure::local || measure == Measure::occurrences;
    // align is given the ranked transposition, so the drawing uses the one in the table;
    // alignLocal receives only the two melodies.
    const Alignment alignment = local ? alignLocal(query.melody, item)
                                      : align(query.melody, item, result.score.transposition);
    out << "<div class=\"drawing\">" << alignmentSvg(query.melody, item, alignment, local)
        << "</div>\n</article>\n";
}

}  // namespace

// One query with two results makes five calls of output: the head, the query's facts with its
// table, two results, and the closing tags.
void writeResultsPage(const std::vector<PageQuery>& queries, const RankOptions& options,
                      const ItemMelody& load, const PageOutput& output) {
    // Pieces are gathered here and handed on after the head, each table and each drawing.
    std::ostringstream out;
    // The view refers to the stream's own buffer, which the next statement empties, so output must
    // use or copy the text before it returns.
    const auto handOn = [&] {
        output(out.view());
        out.str({});
    };
    const Measure measure = options.measure;
    const bool local = measure == Measure::local || measure == Measure::occurrences;
    // The title is already HTML, since shownPath escapes the single path and the count is only
    // digits, so it goes into the head and the heading unescaped.
    const std::string title =
        queries.size() == 1 ? "tindel-rank: " + shownPath(queries.front().path)
                            : "tindel-rank: " + std::to_string(queries.size()) + " queries";
    out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        << "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        << "<title>" << title << "</title>\n<style>" << style << "</style>\n</head>\n<body>\n";
    out << "<header>\n<h1>" << title << "</h1>\n<p class=\"summary\">Measure: "
        << measureHtml(options) << "; "
        << (options.limit == 0 ? std::string("every item")
                               : "the best " + std::to_string(options.limit))
        << " per query. In each drawing the query (above) is moved by the transposition onto "
           "the item's pitches (below); notes run across, pitch up (C4 = 60)"
        << (local ? "; the item is shown around its passage nearest to the query, at the "
                    "query's scale"
                  : "")
        << ".</p>\n";
    writeKey(out, local);
    out << "</header>\n";
    handOn();
    for (std::size_t q = 1; q <= queries.size(); ++q) {
        const PageQuery& query = queries[q - 1];
        out << "<section class=\"query\" id=\"q" << q << "\">\n<h2>Query <span class=\"path\">"
            << shownPath(query.path) << "</span></h2>\n";
        writeQueryFacts(out, query.melody);
        // This branch closes its own section because the continue skips the closing tag at the end
        // of the loop.
        if (query.ranked.empty()) {
            out << "<p>No results.</p>\n</section>\n";
            handOn();
            continue;
        }
        writeTable(out, query, q, measure);
        handOn();
        for (std::size_t rank = 1; rank <= query.ranked.size(); ++rank) {
            writeResult(out, query, query.ranked[rank - 1], q, rank, measure, load);
            handOn();
        }
        // The closing tag stays in the stream and leaves with the next query's first piece or,
        // after the last query, with the end of the page.
        out << "</section>\n";
    }
    out << "</body>\n</html>\n";
    handOn();
}

}  // namespace tindel::detail
