// End-to-end tests: the built tindel on small files, its whole output and exit status.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "driver/runTindel.h"

namespace {

const std::string usage = "Syntax: tindel k alpha fileA fileB\n";

// The figures of one complete report; times are masked as "#".
struct Report {
    // RunCase rows fill these fields by position and most are plain ints, so reordering them would
    // still compile and compare the wrong figures.
    int m, n;
    // One more than the number of equal byte pairs: two empty files give 1, and "aaaa" against
    // "aaa" gives 4 * 3 + 1 = 13.
    long long matches;  // |M|
    int distance;       // d_ID(A,B), by all three algorithms
    int alpha;
    // Equals infinity when the gap limit admits no alignment, as with any negative alpha.
    int gapLimited;     // d_ID^alpha(A,B), by both algorithms
    // The least distance over all transpositions: "<" (60) against "C" (67) costs 2 as it stands,
    // but 0 once shifted by 7.
    int invariant;      // d_ID^t(A,B), by all three algorithms
    // Positions of B found by the sparse search, which needs a matched pair. With an empty A it
    // finds 0 where the dense search finds all 3 positions of "xyz" at k = 0.
    int fastOccurrences;
    int occurrences;
};

// A figure that several algorithms print comes from one field, so the comparison fails as soon as
// one of them disagrees. The uneven spacing, as in ", =", belongs to the expected output.
std::string reportText(const Report& r) {
    std::ostringstream text;
    text << "|A|=" << r.m << ",|B|=" << r.n << "\n"
         << "|M|=" << r.matches << "\n"
         << "\nd_{ID}(A,B) = " << r.distance << " (sparse), =" << r.distance
         << " (sparseFast), = " << r.distance << " (DP)\n"
         << "\nd_{ID}^{\\alpha=" << r.alpha << "} = " << r.gapLimited << " (sparse), = "
         << r.gapLimited << " (DP)\n"
         << "\npreprocessing took #ms, sparse #ms, sparseFast #ms, DP #ms,sparseAlpha #ms, "
            "DPAlpha #ms\n"
         << "\nPreprocessing for all transpositions took #ms\n"
         << "\nSparse(fast) DP took #ms, d_{ID}^{t}(A,B)=" << r.invariant << "\n"
         << "\nSearch(fast) took #ms, found " << r.fastOccurrences << " occurrences\n"
         << "\nSparse DP took #ms, d_{ID}^{t}(A,B)=" << r.invariant << "\n"
         << "\nDense DP took #ms, d_{ID}^{t}(A,B)=" << r.invariant << "\n"
         << "\nSearch took #ms, found " << r.occurrences << " occurrences\n";
    return text.str();
}

// Binary mode keeps the bytes as they are. A file that cannot be opened yields an empty string,
// which would show up as a wrong |A| or |B| rather than as an error here.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The greatest int, printed as the gap-limited distance when there is no admissible alignment.
constexpr int infinity = 2147483647;

struct RunCase {
    const char* name;
    std::string a, b;
    // Kept as text because they are passed as operands; expected.alpha must hold the number that
    // alpha parses to.
    std::string k, alpha;
    Report expected;
};

TEST(Report, CompleteRunsPrintEveryFigure) {
    const std::string melody = fileBytes(TINDEL_SOURCE_DIR "/examples/melody.pitch");
    const std::string variation = fileBytes(TINDEL_SOURCE_DIR "/examples/variation.pitch");
    // For "bc" in "xxccabc", b has 1 equal partner and c has 3, so |M| = 5. Matching both letters
    // gives 2 + 7 - 2 * 2 = 5, but alpha = 3 leaves room for one match only: 2 + 7 - 2 = 7. The
    // strings holding byte 0 pass their length, since a plain literal would end at that byte.
    const RunCase cases[] = {
        {"single bytes a fifth apart", "<", "C", "0", "3", {1, 1, 1, 2, 3, 2, 0, 1, 1}},
        // An empty file: every transposition gives |A| + |B|, and the empty pattern occurs at
        // every position of B for the dense search, with no matched pair for the sparse one.
        {"two empty files", "", "", "1", "2", {0, 0, 1, 0, 2, 0, 0, 0, 0}},
        {"empty A", "", "xyz", "0", "1", {0, 3, 1, 3, 1, infinity, 3, 0, 3}},
        {"empty A, negative k", "", "xyz", "-1", "1", {0, 3, 1, 3, 1, infinity, 3, 0, 0}},
        {"empty B", "xyz", "", "0", "1", {3, 0, 1, 3, 1, infinity, 3, 0, 0}},
        {"negative alpha admits no alignment", "ab", "ab", "0", "-1",
         {2, 2, 3, 0, -1, infinity, 0, 1, 1}},
        {"gap limit keeps one c", "bc", "xxccabc", "1", "3", {2, 7, 5, 5, 3, 7, 5, 7, 7}},
        {"single-valued files match everywhere", "aaaa", "aaa", "0", "0",
         {4, 3, 13, 1, 0, infinity, 1, 0, 0}},
        {"line feed is a symbol", "abc\n", "abc", "1", "1", {4, 3, 4, 1, 1, 1, 1, 1, 1}},
        {"bytes 0 and 255", std::string("\0\xff", 2), std::string("\xff\0\xff", 3), "0", "1",
         {2, 3, 4, 1, 1, 1, 1, 1, 1}},
        {"melody and its variation", melody, variation, "6", "2",
         {30, 30, 53, 44, 2, infinity, 4, 3, 3}},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome =
            runTindel({c.k, c.alpha, writeFixture("a", c.a), writeFixture("b", c.b)});
        EXPECT_EQ(maskTimes(outcome.out), reportText(c.expected));
        EXPECT_EQ(outcome.err, "");
        // A complete run ends with 1, as does the usage line; 2 is for errors. The status alone
        // therefore does not prove that a report was printed.
        EXPECT_EQ(outcome.status, 1);
    }
}

TEST(Report, NumericOperandsParseAsBaseTenAndClamp) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"7x", 7},
        {"abc", 0},
        {" -3", -3},
        {"+5", 5},
        {"", 0},
        {"99999999999999999999", 2147483647},
        {"-99999999999999999999", -2147483647 - 1},
    };
    const std::string a = writeFixture("a", "ab");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Outcome outcome = runTindel({"0", c.text, a, a});
        // The report echoes alpha after parsing, which makes the parsed value visible. The closing
        // brace in the searched text stops 7 from matching a longer number such as 70.
        EXPECT_NE(outcome.out.find("d_{ID}^{\\alpha=" + std::to_string(c.value) + "} = "),
                  std::string::npos)
            << outcome.out;
        EXPECT_EQ(outcome.status, 1);
    }
}

TEST(Report, HugeKCountsEveryPosition) {
    // Every byte of B can be matched to a byte of A under some transposition, so the sparse search
    // reaches all 5 positions too.
    const std::string a = writeFixture("a", "ab");
    const std::string b = writeFixture("b", "xyzab");
    const Outcome outcome = runTindel({"2147483647", "0", a, b});
    EXPECT_NE(outcome.out.find("Search(fast) took"), std::string::npos);
    // Nothing, such as a list of the positions, may stand between the count and the next section.
    EXPECT_NE(outcome.out.find("occurrences\n\nSparse DP"), std::string::npos);
    EXPECT_NE(maskTimes(outcome.out).find("Search(fast) took #ms, found 5 occurrences"),
              std::string::npos);
    // "Search took" does not match the "Search(fast) took" line, so this checks the dense search
    // alone.
    EXPECT_NE(maskTimes(outcome.out).find("Search took #ms, found 5 occurrences"),
              std::string::npos);
}

TEST(CommandLine, WrongOperandCountPrintsTheUsageLine) {
    // 4 is left out because it is the right number of operands.
    for (int count : {0, 1, 2, 3, 5, 6}) {
        SCOPED_TRACE(count);
        const Outcome outcome = runTindel(std::vector<std::string>(count, "1"));
        EXPECT_EQ(outcome.out, usage);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.status, 1);
    }
}

TEST(CommandLine, UsageNamesTheProgramAsInvoked) {
    // The third argument is the name the program is started under, which need not be the path of
    // the binary that runs.
    const Outcome outcome = runProgram(TINDEL_BINARY, {"1"}, "/opt/bin/my-tindel");
    EXPECT_EQ(outcome.out, "Syntax: /opt/bin/my-tindel k alpha fileA fileB\n");
    EXPECT_EQ(outcome.status, 1);
}

TEST(CommandLine, EmptyArgumentVectorStillPrintsUsage) {
    const Outcome outcome = runWithoutArguments(TINDEL_BINARY);
    // With no name passed in, the line must fall back to "tindel".
    EXPECT_EQ(outcome.out, usage);
    EXPECT_EQ(outcome.status, 1);
}

TEST(Inputs, UnreadableFilesAreReportedWithStatusTwo) {
    const std::string good = writeFixture("good", "abc");
    const std::string missing = writeFixture("gone", "");
    // Creating the file and removing it again leaves a path on which nothing exists.
    unlink(missing.c_str());
    const std::string directory = writeFixture("directory", "");
    // mkdir fails on an existing path, so the fixture file has to go first.
    unlink(directory.c_str());
    mkdir(directory.c_str(), 0700);
    const struct {
        const char* name;
        std::vector<std::string> operands;
        std::string err;
    } cases[] = {
        {"missing fileA", {"1", "1", missing, good},
         "tindel: cannot read '" + missing + "': No such file or directory\n"},
        {"missing fileB", {"1", "1", good, missing},
         "tindel: cannot read '" + missing + "': No such file or directory\n"},
        {"directory", {"1", "1", good, directory},
         "tindel: cannot read '" + directory + "': Is a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = runTindel(c.operands);
        // Even the line with the sizes must not appear, though in two of the cases fileA is
        // readable.
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, c.err);
        EXPECT_EQ(outcome.status, 2);
    }
}

TEST(Inputs, RunTooLargeForTheMachineStopsBeforeItStarts) {
    // Two 1 MB files: the match lists of all transpositions alone would take 16 TB.
    const std::string a = writeFixture("a", std::string(1000000, 'a'));
    const Outcome outcome = runTindel({"1", "1", a, a});
    EXPECT_EQ(outcome.out, "");
    // rfind from position 0 tests for a prefix. The byte counts depend on the machine, so only the
    // fixed wording around them is compared.
    EXPECT_EQ(outcome.err.rfind("tindel: the run needs about ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(" bytes of memory, the machine has "), std::string::npos);
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1);
    EXPECT_EQ(outcome.status, 2);
}

TEST(Inputs, ExhaustedMemoryEndsTheRunWithStatusTwo) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#else
    // Two files of one repeated byte: the match list of transposition 0 alone takes
    // 16 * 3000 * 3000 bytes, more than the 100 MB the run is given.
    const std::string a = writeFixture("a", std::string(3000, 'a'));
    const Outcome outcome = runArgv(TINDEL_BINARY, {"tindel", "1", "1", a, a}, std::nullopt,
                                    100LL * 1024 * 1024);
    // 16 * 3000 * 3000 is 144,000,000 bytes against a limit of 104,857,600. The run gets past the
    // check made up front and prints the sizes before an allocation fails.
    EXPECT_EQ(outcome.out, "|A|=3000,|B|=3000\n");
    EXPECT_EQ(outcome.err, "tindel: out of memory\n");
    EXPECT_EQ(outcome.status, 2);
#endif
}

TEST(Inputs, PipeIsReadToItsEnd) {
    const std::string b = writeFixture("b", "xabc");
    const Outcome outcome = runTindel({"0", "1", "/dev/stdin", b}, "abc");
    // Compares the first line with its line feed. Without a line feed, npos + 1 wraps to 0 and the
    // empty string fails the comparison.
    EXPECT_EQ(outcome.out.substr(0, outcome.out.find('\n') + 1), "|A|=3,|B|=4\n");
    // All three bytes of "abc" match in "xabc", so the distance is 3 + 4 - 2 * 3 = 1; input cut
    // short would change it.
    EXPECT_NE(outcome.out.find("d_{ID}(A,B) = 1 (sparse)"), std::string::npos);
    EXPECT_EQ(outcome.status, 1);
}

}  // namespace
