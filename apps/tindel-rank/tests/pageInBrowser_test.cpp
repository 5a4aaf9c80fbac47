// The page of --html opened in a real browser: Debian's chromium, headless, renders the pages
// that tindel-rank makes of a small collection written here; the rendered DOM must hold one
// drawing per result with one joining line per pair of the library's alignment, its pitch axis
// and note numbers labelled, show hostile names as text, and the browser must report nothing
// on its console. A screenshot of the page of a 15-note phrase found in a 600-note tune goes to
// build/html-page.png for people to look at. Without chromium the test is skipped (exit
// status 77).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/runTindel.h"
#include "render/alignmentSvg.h"
#include "render/markup.h"
#include "tindel/tindel.h"

namespace {

namespace fs = std::filesystem;
using Melody = std::vector<std::uint8_t>;

constexpr int skipped = 77;

// The chromium on PATH, or nothing.
std::string findChromium() {
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const std::string candidate = folder + "/chromium";
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

const std::string& chromium() {
    static const std::string found = findChromium();
    return found;
}

void writeFile(const fs::path& path, const Melody& melody) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(melody.data()), static_cast<long>(melody.size()));
}

Melody readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder for this run, with a query, a collection of variants of it and of another tune (one
// with a name full of HTML), and a folder of two queries.
struct Collection {
    fs::path root, query, items, queries;
    fs::path phrase, long_items;  // a 15-note phrase, and a collection with its 600-note tune
};

Collection makeCollection() {
    Collection c;
    c.root = fs::path(writeFixture("browser.marker", "")).parent_path() / "browser";
    fs::remove_all(c.root);
    c.query = c.root / "query.pitch";
    c.items = c.root / "collection";
    c.queries = c.root / "queries";
    const Melody tune = {60, 62, 64, 65, 67, 69, 67, 65, 64, 62, 60, 64, 67, 72, 71, 69, 67,
                         65, 64, 62, 64, 65, 67, 64, 60, 62, 60, 59, 60, 55, 60, 62, 64, 60};
    const Melody other = {50, 57, 55, 53, 52, 50, 49, 50, 52, 53, 55, 57, 58, 57, 55, 53, 52};
    Melody up = tune, edited = tune, phrase(tune.begin() + 10, tune.begin() + 22);
    for (std::uint8_t& note : up) note = static_cast<std::uint8_t>(note + 5);
    edited.erase(edited.begin() + 7);
    edited[15] = 70;
    Melody around = other;  // the phrase a tone down, inside another tune
    for (const std::uint8_t note : phrase) around.push_back(static_cast<std::uint8_t>(note - 2));
    around.insert(around.end(), other.begin(), other.end());
    writeFile(c.query, tune);
    writeFile(c.items / "up-a-fourth.pitch", up);
    writeFile(c.items / "edited.pitch", edited);
    writeFile(c.items / "phrase inside.pitch", around);
    writeFile(c.items / "<i>other</i> & \"tune\".pitch", other);
    writeFile(c.queries / "a-tune.pitch", tune);
    writeFile(c.queries / "b-phrase.pitch", phrase);

    // A tune of 600 notes that wanders over two octaves of C major, and a phrase of 15 of its
    // notes a minor third up with one wrong note.
    c.phrase = c.root / "phrase.pitch";
    c.long_items = c.root / "long";
    const int scale[7] = {0, 2, 4, 5, 7, 9, 11};
    std::uint32_t state = 12345;
    const auto tuneOf = [&](std::size_t length) {
        Melody melody;
        int degree = 10;
        for (std::size_t i = 0; i < length; ++i) {
            state = state * 1103515245u + 12345u;
            degree = std::clamp(degree + static_cast<int>((state >> 16) % 7) - 3, 0, 14);
            melody.push_back(static_cast<std::uint8_t>(48 + 12 * (degree / 7) + scale[degree % 7]));
        }
        return melody;
    };
    const Melody long_tune = tuneOf(600);
    Melody found(long_tune.begin() + 400, long_tune.begin() + 415);
    for (std::uint8_t& note : found) note = static_cast<std::uint8_t>(note + 3);
    found[7] = static_cast<std::uint8_t>(found[7] + 2);
    writeFile(c.phrase, found);
    writeFile(c.long_items / "long tune.pitch", long_tune);
    writeFile(c.long_items / "another.pitch", tuneOf(300));
    writeFile(c.long_items / "a third.pitch", tuneOf(450));
    return c;
}

const Collection& collection() {
    static const Collection c = makeCollection();
    return c;
}

// The lines of tindel-rank's table without its header, each split at tabs.
std::vector<std::vector<std::string>> rows(const std::string& text) {
    std::vector<std::vector<std::string>> found;
    std::istringstream lines(text);
    std::string line;
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream parts(line);
        for (std::string field; std::getline(parts, field, '\t');) fields.push_back(field);
        found.push_back(fields);
    }
    return found;
}

// Runs chromium headless on the page with the extra arguments, in a profile of its own, with its
// log (and so every console message) on standard error.
Outcome browse(const fs::path& page, const std::vector<std::string>& extra) {
    char profile[] = "/tmp/tindel-chromium-XXXXXX";
    if (mkdtemp(profile) == nullptr) return {"", "no profile folder", 1};
    std::vector<std::string> argv = {"chromium",
                                     "--headless",
                                     "--disable-gpu",
                                     "--disable-quic",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     std::string("--user-data-dir=") + profile,
                                     "--enable-logging=stderr",
                                     "--v=0"};
    // Chromium refuses to run as root inside its sandbox.
    if (geteuid() == 0) argv.push_back("--no-sandbox");
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back("file://" + fs::absolute(page).string());
    const Outcome outcome = runArgv(chromium(), argv);
    fs::remove_all(profile);
    return outcome;
}

// The console messages in a chromium log.
std::vector<std::string> consoleLines(const std::string& log) {
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (line.find(":CONSOLE") != std::string::npos) found.push_back(line);
    return found;
}

// Makes a page with tindel-rank, renders it and checks the DOM against the ranking: per query
// section its results, one drawing each, one joining line per pair of the alignment the library
// gives (alignLocal for the local measure, align under the ranked transposition otherwise).
void checkRendered(const std::vector<std::string>& options, const fs::path& page,
                   std::size_t sections) {
    const Collection& c = collection();
    std::vector<std::string> argv = {"tindel-rank", "-n", "4", "--html", page.string()};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(c.items.string());
    const Outcome ranked = runArgv(TINDEL_RANK_BINARY, argv);
    ASSERT_EQ(ranked.status, 0) << ranked.err;
    const std::vector<std::vector<std::string>> results = rows(ranked.out);
    ASSERT_EQ(results.size(), 4 * sections);

    const Outcome rendered = browse(page, {"--dump-dom"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    EXPECT_EQ(consoleLines(rendered.err), std::vector<std::string>{}) << rendered.err;
    const std::string& dom = rendered.out;
    ASSERT_NE(dom.find("</html>"), std::string::npos) << dom.substr(0, 2000);
    EXPECT_EQ(count(dom, "<section class=\"query\""), sections);
    const std::vector<std::string> svgs = drawings(dom);
    ASSERT_EQ(svgs.size(), results.size());
    const bool local = std::find(options.begin(), options.end(), "local") != options.end();
    for (std::size_t r = 0; r < results.size(); ++r) {
        const std::vector<std::string>& row = results[r];
        SCOPED_TRACE(row[2]);
        const Melody query = readFile(row[1]), item = readFile(row[2]);
        const tindel::Alignment alignment =
            local ? tindel::alignLocal(query, item) : tindel::align(query, item, std::stoi(row[4]));
        EXPECT_EQ(count(svgs[r], "<line class=\"pair\""), alignment.pairs.size());
        EXPECT_EQ(count(svgs[r], "<rect class=\"note query"), query.size());
        const tindel::detail::DrawnNotes drawn =
            tindel::detail::drawnItemNotes(query, item, alignment, local);
        EXPECT_EQ(count(svgs[r], "<rect class=\"note item"), drawn.last - drawn.first);
        if (!local) {
            EXPECT_EQ(drawn.last - drawn.first, item.size());
        }
        // The labels: every C of the strips named (the tunes run from 49 to 77: C4 and C5, in
        // each strip), note numbers under the item.
        EXPECT_GE(count(svgs[r], ">C4</text>"), 1u);
        EXPECT_EQ(count(svgs[r], "class=\"tick\"") % 2, 0u);
        EXPECT_GE(count(svgs[r], "class=\"index-label\""), 1u);
        EXPECT_EQ(count(svgs[r], "class=\"stretch\""), local && !alignment.pairs.empty() ? 1u : 0u);
        EXPECT_NE(svgs[r].find("distance " + std::to_string(alignment.distance)),
                  std::string::npos);
    }
    // The name full of HTML is text: no element of it, its characters shown as they are.
    EXPECT_EQ(dom.find("<i>"), std::string::npos);
    EXPECT_NE(dom.find("&lt;i&gt;other&lt;/i&gt; &amp; \"tune\".pitch"), std::string::npos);
    EXPECT_EQ(dom.find("<th>start</th><th>end</th>") != std::string::npos, local);
}

TEST(PageInBrowser, GlobalMeasure) {
    const Collection& c = collection();
    checkRendered({c.query.string()}, c.root / "global.html", 1);
}

TEST(PageInBrowser, LocalMeasureMarksTheStretch) {
    const Collection& c = collection();
    checkRendered({"--measure", "local", c.query.string()}, c.root / "local.html", 1);
}

TEST(PageInBrowser, OneSectionPerQuery) {
    const Collection& c = collection();
    checkRendered({"--queries", c.queries.string()}, c.root / "queries.html", 2);
}

// The screenshot people look at, at a laptop's width: a PNG of 1366 by 900 pixels of the page
// of a 15-note phrase found in a 600-note tune by the local measure. Its first drawing shows the
// passage with its context, the wrong note in both strips, the pitch axis and note numbers.
TEST(PageInBrowser, ScreenshotInTheBuildFolder) {
    const Collection& c = collection();
    const fs::path page = c.root / "screenshot.html";
    const Outcome ranked = runArgv(TINDEL_RANK_BINARY,
                                   {"tindel-rank", "-n", "3", "--measure", "local", "--html",
                                    page.string(), c.phrase.string(), c.long_items.string()});
    ASSERT_EQ(ranked.status, 0) << ranked.err;
    ASSERT_EQ(rows(ranked.out).at(0).at(2), (c.long_items / "long tune.pitch").string());
    const Outcome rendered = browse(page, {"--dump-dom"});
    ASSERT_EQ(rendered.status, 0) << rendered.err;
    const std::vector<std::string> svgs = drawings(rendered.out);
    ASSERT_EQ(svgs.size(), 3u);
    EXPECT_NE(svgs[0].find("item notes 401 to 415 of 600"), std::string::npos);
    EXPECT_EQ(count(svgs[0], "<rect class=\"note query unmatched"), 1u);
    EXPECT_EQ(count(svgs[0], "<rect class=\"note item unmatched"), 1u);
    EXPECT_EQ(count(svgs[0], "<rect class=\"note item context"), 2 * tindel::detail::localContext);
    for (const char* label :
         {">C3</text>", ">C4</text>", ">G3</text>", ">400</text>", ">410</text>"})
        EXPECT_GE(count(svgs[0], label), 1u) << label;

    const fs::path screenshot = TINDEL_SCREENSHOT;
    fs::remove(screenshot);
    const Outcome shot =
        browse(page, {"--window-size=1366,900", "--screenshot=" + screenshot.string()});
    ASSERT_EQ(shot.status, 0) << shot.err;
    EXPECT_EQ(consoleLines(shot.err), std::vector<std::string>{}) << shot.err;
    const Melody png = readFile(screenshot);
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    const auto big = [&](std::size_t at) {
        return png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    };
    EXPECT_EQ(big(16), 1366);
    EXPECT_EQ(big(20), 900);
    std::printf("screenshot: %s\n", screenshot.string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (chromium().empty()) {
        std::printf("chromium is not installed (bash scripts/install-packages browser): the "
                    "browser test of the page is skipped\n");
        return skipped;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
