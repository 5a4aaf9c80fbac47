// The page of results: one section per query, one drawing per result with one joining line per
// pair of the alignment it shows, every path escaped, nothing fetched from elsewhere, and the
// failures of reading an item or of writing the page.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/markup.h"
#include "render/resultsPage.h"
#include "tindel/tindel.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// A small collection in memory, ranked by the library as tindel-rank ranks it.
struct Fixture {
    std::map<std::string, bytes> items;
    std::vector<bytes> queries;
    std::vector<tindel::detail::PageQuery> sections;
    tindel::RankOptions options;
};

Fixture ranked(tindel::Measure measure, std::vector<std::string> queryPaths) {
    Fixture f;
    f.items = {{"tunes/up a fourth", {65, 67, 69, 70, 72, 74}},
               {"tunes/inside", {10, 11, 60, 62, 64, 65, 67, 12, 13}},
               {"tunes/far", {1, 30, 90}},
               {"tunes/empty-ish", {64}}};
    f.options.measure = measure;
    f.options.k = 1;
    f.options.limit = 3;
    std::vector<tindel::Sequence> choices;
    std::vector<std::string> names;
    for (const auto& [name, melody] : f.items) {
        names.push_back(name);
        choices.emplace_back(melody);
    }
    for (std::size_t q = 0; q < queryPaths.size(); ++q)
        f.queries.push_back(q == 0 ? bytes{60, 62, 64, 65, 67} : bytes{72, 71, 69});
    for (std::size_t q = 0; q < queryPaths.size(); ++q) {
        std::vector<tindel::Ranked> results = tindel::extract(f.queries[q], choices, f.options);
        for (tindel::Ranked& result : results) result.name = names[result.index];
        f.sections.push_back({queryPaths[q], f.queries[q], results});
    }
    return f;
}

std::string page(const Fixture& f, std::vector<std::string>* loaded = nullptr) {
    std::string out;
    tindel::detail::writeResultsPage(
        f.sections, f.options,
        [&](const std::string& name) {
            if (loaded != nullptr) loaded->push_back(name);
            return f.items.at(name);
        },
        [&](std::string_view text) { out += text; });
    return out;
}

TEST(ResultsPage, OneDrawingPerResultWithOneLinePerPair) {
    for (const tindel::Measure measure : {tindel::Measure::global, tindel::Measure::normalized,
                                          tindel::Measure::local, tindel::Measure::occurrences}) {
        SCOPED_TRACE(std::string(tindel::measureName(measure)));
        const Fixture f = ranked(measure, {"q/one", "q/two"});
        std::vector<std::string> loaded;
        const std::string html = page(f, &loaded);
        EXPECT_EQ(html.rfind("<!DOCTYPE html>\n<html lang=\"en\">", 0), 0u);
        EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
        EXPECT_EQ(count(html, "<section class=\"query\""), 2u);
        const std::vector<std::string> svgs = drawings(html);
        ASSERT_EQ(svgs.size(), 6u);
        ASSERT_EQ(loaded.size(), 6u);  // each item read once per drawing, in the order drawn
        const bool local =
            measure == tindel::Measure::local || measure == tindel::Measure::occurrences;
        std::size_t drawn = 0;
        for (const tindel::detail::PageQuery& section : f.sections) {
            for (const tindel::Ranked& result : section.ranked) {
                EXPECT_EQ(loaded[drawn], result.name);
                const bytes& item = f.items.at(result.name);
                const tindel::Alignment alignment =
                    local ? tindel::alignLocal(section.melody, item)
                          : tindel::align(section.melody, item, result.score.transposition);
                const std::string& svg = svgs[drawn++];
                EXPECT_EQ(count(svg, "<line class=\"pair\""), alignment.pairs.size());
                EXPECT_EQ(count(svg, "class=\"stretch\""), local && !alignment.pairs.empty());
                // The drawing shows the distance the table gives (the normalized measure's
                // table gives its quotient instead).
                if (measure != tindel::Measure::normalized && result.score.distance >= 0) {
                    EXPECT_EQ(alignment.distance, result.score.distance);
                }
            }
        }
        // Each row links to its drawing.
        EXPECT_NE(html.find("<a href=\"#q2-r3\">"), std::string::npos);
        EXPECT_NE(html.find("id=\"q2-r3\""), std::string::npos);
        EXPECT_EQ(count(html, "<tr>"), 2u * (1 + 3));
    }
}

// The page opens offline: nothing in it names a script, a style sheet, a font or an image to
// fetch; the only address is the SVG namespace.
TEST(ResultsPage, NeedsNothingFromElsewhere) {
    const std::string html = page(ranked(tindel::Measure::local, {"q"}));
    for (const char* fetching : {"<script", "<link", "<img", "<iframe", "src=", "url(", "@import",
                                 "@font-face", "href=\"http", "href=\"/"})
        EXPECT_EQ(html.find(fetching), std::string::npos) << fetching;
    EXPECT_EQ(count(html, "http"), count(html, "xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
}

TEST(ResultsPage, EveryPathIsEscaped) {
    Fixture f = ranked(tindel::Measure::global, {"<script>alert('q')</script>&\"\n.pitch"});
    const std::string hostile = "tunes/<b onclick=\"x\">&amp;\x1b[31m";
    f.items[hostile] = f.items.at(f.sections[0].ranked[0].name);
    f.sections[0].ranked[0].name = hostile;
    const std::string html = page(f);
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<b "), std::string::npos);
    EXPECT_EQ(html.find('\x1b'), std::string::npos);
    // Escaped for a terminal (so each stays one line), then for HTML.
    EXPECT_NE(html.find("&lt;script&gt;alert(&#39;q&#39;)&lt;/script&gt;&amp;&quot;\\n.pitch"),
              std::string::npos);
    EXPECT_NE(html.find("tunes/&lt;b onclick=&quot;x&quot;&gt;&amp;amp;\\x1b[31m"),
              std::string::npos);
    EXPECT_EQ(count(html, "tunes/&lt;b onclick"), 2u);  // the table row and the drawing's heading
}

// An item that cannot be read again has its heading and the reason in place of its drawing; the
// others are drawn. An item of another length than the one ranked is drawn with a warning.
TEST(ResultsPage, ItemsThatCannotBeReadAgainOrHaveChanged) {
    const Fixture f = ranked(tindel::Measure::global, {"q"});
    const std::string gone = f.sections[0].ranked[1].name;
    const std::string changed = f.sections[0].ranked[2].name;
    std::string html;
    tindel::detail::writeResultsPage(
        f.sections, f.options,
        [&](const std::string& name) {
            if (name == gone) throw std::runtime_error("cannot open <it>: No such file");
            bytes melody = f.items.at(name);
            if (name == changed) melody.push_back(60);
            return melody;
        },
        [&](std::string_view text) { html += text; });
    EXPECT_EQ(drawings(html).size(), 2u);
    EXPECT_EQ(count(html, "the item cannot be read again: cannot open &lt;it&gt;: No such file"),
              1u);
    EXPECT_EQ(count(html, "The item has changed since it was ranked"), 1u);
    EXPECT_EQ(html.substr(html.size() - 8), "</html>\n");
}

// The page reaches the output piece by piece, and an output that fails stops the writing: no
// further item is read.
TEST(ResultsPage, AFailingOutputStopsTheWriting) {
    const Fixture f = ranked(tindel::Measure::global, {"q"});
    std::size_t pieces = 0, loads = 0;
    const auto write = [&](bool fail) {
        tindel::detail::writeResultsPage(
            f.sections, f.options,
            [&](const std::string& name) {
                ++loads;
                return f.items.at(name);
            },
            [&](std::string_view) {
                if (fail && pieces == 2) throw std::runtime_error("disk full");
                ++pieces;
            });
    };
    write(false);
    EXPECT_GT(pieces, 3u);  // the head, the section with its table, a piece per drawing, the end
    pieces = loads = 0;
    EXPECT_THROW(write(true), std::runtime_error);
    EXPECT_EQ(loads, 1u);
}

TEST(ResultsPage, AQueryWithoutResults) {
    Fixture f = ranked(tindel::Measure::global, {"q"});
    f.sections[0].ranked.clear();
    f.sections[0].melody = {};
    const std::string html = page(f);
    EXPECT_NE(html.find("0 notes"), std::string::npos);
    EXPECT_NE(html.find("No results."), std::string::npos);
    EXPECT_EQ(drawings(html).size(), 0u);
    EXPECT_EQ(html.find("<table"), std::string::npos);
}

}  // namespace
