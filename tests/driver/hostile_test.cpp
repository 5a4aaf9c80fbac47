// End-to-end runs of the built tindel on hostile operands and files: odd numeric text, missing,
// unreadable and special files, and byte-extreme contents. Every run must end with the whole
// expected output: either a complete report (status 1, nothing on standard error), whose figures
// come from the plain references, or one error line (status 2, nothing on standard output).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "driver/runTindel.h"
#include "reference/indelReference.h"
#include "reference/searchReference.h"

namespace {

// The report that a complete run prints, with every time masked as "#", from the references:
// |M|, d_ID, d_ID^alpha, d_ID^t as the least over all transpositions, and the positions covered
// by the sparse search (alignments with a matched pair) and by the dense one, under any
// transposition.
std::string referenceReport(const std::string& fileA, const std::string& fileB, int k, int alpha) {
    const int m = static_cast<int>(fileA.size()), n = static_cast<int>(fileB.size());
    std::vector<unsigned char> A(m + 2, 0), B(n + 2, 0);
    std::copy(fileA.begin(), fileA.end(), A.begin() + 1);
    std::copy(fileB.begin(), fileB.end(), B.begin() + 1);
    const std::vector<int> a(A.begin() + 1, A.end() - 1), b(B.begin() + 1, B.end() - 1);

    long long equalPairs = 0;
    for (int p = 1; p <= m; ++p)
        for (int j = 1; j <= n; ++j) equalPairs += A[p] == B[j];
    int invariant = INT_MAX;
    std::vector<char> sparseHit(n + 1, 0), denseHit(n + 1, 0);
    // Transposition 256 matches no pair of bytes; it stands for every transposition without a
    // match, all of which give the same tables.
    std::vector<int> transpositions = referenceMatchingTranspositions(A, B, m, n);
    transpositions.push_back(256);
    for (int t : transpositions) {
        invariant = std::min(invariant, referenceIndel(a, b, t));
        const std::vector<int> matched = referenceMatchedFreeStartDistances(A, B, m, n, t);
        const std::vector<int> any = referenceFreeStartDistances(A, B, m, n, t);
        for (int j = 1; j <= n; ++j) {
            sparseHit[j] |= matched[j] <= k;
            denseHit[j] |= any[j] <= k;
        }
    }
    const int distance = referenceIndel(a, b, 0);
    const int gapLimited = referenceGapLimited(a, b, alpha);
    const long long sparseCount = std::count(sparseHit.begin() + 1, sparseHit.end(), 1);
    const long long denseCount = std::count(denseHit.begin() + 1, denseHit.end(), 1);

    std::ostringstream text;
    text << "|A|=" << m << ",|B|=" << n << "\n"
         << "|M|=" << 1 + equalPairs << "\n"
         << "\nd_{ID}(A,B) = " << distance << " (sparse), =" << distance << " (sparseFast), = "
         << distance << " (DP)\n"
         << "\nd_{ID}^{\\alpha=" << alpha << "} = " << gapLimited << " (sparse), = " << gapLimited
         << " (DP)\n"
         << "\npreprocessing took #ms, sparse #ms, sparseFast #ms, DP #ms,sparseAlpha #ms, "
            "DPAlpha #ms\n"
         << "\nPreprocessing for all transpositions took #ms\n"
         << "\nSparse(fast) DP took #ms, d_{ID}^{t}(A,B)=" << invariant << "\n"
         << "\nSearch(fast) took #ms, found " << sparseCount << " occurrences\n"
         << "\nSparse DP took #ms, d_{ID}^{t}(A,B)=" << invariant << "\n"
         << "\nDense DP took #ms, d_{ID}^{t}(A,B)=" << invariant << "\n"
         << "\nSearch took #ms, found " << denseCount << " occurrences\n";
    return text.str();
}

void expectReport(const Outcome& outcome, const std::string& expected) {
    EXPECT_EQ(maskTimes(outcome.out), expected);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
}

void expectReadError(const Outcome& outcome, const std::string& path, const std::string& reason) {
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "tindel: cannot read '" + path + "': " + reason + "\n");
    EXPECT_EQ(outcome.status, 2);
}

std::string everyByte() {
    std::string bytes;
    for (int c = 0; c < 256; ++c) bytes.push_back(static_cast<char>(c));
    return bytes;
}

// A path in the tests' temporary directory on which nothing exists yet.
std::string freshPath(const std::string& name) {
    const std::string path = writeFixture(name, "");
    unlink(path.c_str());
    return path;
}

// Points standard output at a pipe whose reading end is already closed.
void stdoutToPipeWithoutReader() {
    int ends[2];
    if (pipe(ends) != 0) _exit(126);
    close(ends[0]);
    dup2(ends[1], 1);
    close(ends[1]);
}

// A run that hangs fails the test instead of the whole suite waiting for ever.
class Hostile : public ::testing::Test {
protected:
    void SetUp() override { alarm(300); }
    void TearDown() override { alarm(0); }
};

TEST_F(Hostile, NumericOperandsParseAsStrtolAndClampInBothPlaces) {
    const std::string a = "abcab", b = "zabcaxbcabq";
    const std::string pathA = writeFixture("a", a), pathB = writeFixture("b", b);
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"+5", 5},
        {"-0", 0},
        {"0x10", 0},
        {"  12", 12},
        {"99999999999999999999", INT_MAX},
        {"-99999999999999999999", INT_MIN},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("operand '") + c.text + "'");
        {
            SCOPED_TRACE("as k");
            expectReport(runTindel({c.text, "1", pathA, pathB}), referenceReport(a, b, c.value, 1));
        }
        {
            SCOPED_TRACE("as alpha");
            expectReport(runTindel({"2", c.text, pathA, pathB}), referenceReport(a, b, 2, c.value));
        }
    }
}

TEST_F(Hostile, FilesThatCannotBeReadGiveOneErrorLine) {
    const std::string good = writeFixture("good", "abc");
    const std::string missing = freshPath("missing");
    const std::string directory = freshPath("directory");
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    const struct {
        const char* name;
        std::vector<std::string> operands;
        std::string path, reason;
    } cases[] = {
        {"missing fileA", {"1", "1", missing, good}, missing, "No such file or directory"},
        {"missing fileB", {"1", "1", good, missing}, missing, "No such file or directory"},
        {"directory as fileA", {"1", "1", directory, good}, directory, "Is a directory"},
        {"directory as fileB", {"1", "1", good, directory}, directory, "Is a directory"},
        {"both missing: fileA is named", {"1", "1", missing, missing + "-too"}, missing,
         "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectReadError(runTindel(c.operands), c.path, c.reason);
    }
}

TEST_F(Hostile, UnreadableFileGivesOneErrorLine) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads a file of mode 000";
    const std::string good = writeFixture("good", "abc");
    const std::string locked = writeFixture("locked", "abc");
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    expectReadError(runTindel({"1", "1", locked, good}), locked, "Permission denied");
    expectReadError(runTindel({"1", "1", good, locked}), locked, "Permission denied");
}

TEST_F(Hostile, SpecialAndExtremeFilesGiveCompleteReports) {
    const std::string bytes = everyByte();
    std::string reversed(bytes.rbegin(), bytes.rend());
    const std::string melody = "<>@CE@<";
    const struct {
        const char* name;
        std::string a, b;
        const char* k;
        int alpha;
    } cases[] = {
        {"empty fileA", "", melody, "1", 2},
        {"empty fileB", melody, "", "1", 2},
        {"every byte value against its reverse", bytes, reversed, "3", 1},
        {"every byte value against one byte", bytes, std::string(1, '\x80'), "254", 0},
        {"one byte against every byte value", std::string(1, '\0'), bytes, "0", 0},
        {"one byte each, 255 and 0", std::string(1, '\xff'), std::string(1, '\0'), "0", 0},
        {"identical files", melody, melody, "0", 0},
        {"k of |A| or more: the sparse search counts as many as the dense one", melody,
         "zz<\x01>@", "7", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectReport(runTindel({c.k, std::to_string(c.alpha), writeFixture("a", c.a),
                                writeFixture("b", c.b)}),
                     referenceReport(c.a, c.b, std::stoi(c.k), c.alpha));
    }
}

TEST_F(Hostile, SamePathTwiceAndDevNull) {
    const std::string text = "a tune\nand its line ends\n";
    const std::string path = writeFixture("same", text);
    expectReport(runTindel({"4", "3", path, path}), referenceReport(text, text, 4, 3));
    expectReport(runTindel({"4", "3", "/dev/null", path}), referenceReport("", text, 4, 3));
    expectReport(runTindel({"4", "3", path, "/dev/null"}), referenceReport(text, "", 4, 3));
    expectReport(runTindel({"4", "-3", "/dev/null", "/dev/null"}), referenceReport("", "", 4, -3));
}

TEST_F(Hostile, FifoIsReadToItsEnd) {
    // More than one pipe buffer, so the reader must go on after the first read.
    std::string fed;
    for (int i = 0; i < 70000; ++i) fed.push_back(static_cast<char>("<>@CE"[i % 5] + i / 20000));
    const std::string b = "<>@CE?";
    const std::string fifo = freshPath("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const int out = open(fifo.c_str(), O_WRONLY);
        size_t done = 0;
        while (out >= 0 && done < fed.size()) {
            const ssize_t written = write(out, fed.data() + done, fed.size() - done);
            if (written <= 0) break;
            done += static_cast<size_t>(written);
        }
        _exit(done == fed.size() ? 0 : 1);
    }
    const Outcome outcome = runTindel({"2", "1", fifo, writeFixture("b", b)});
    // The writer has finished when the reader saw the end of the pipe; kill it in case not.
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    expectReport(outcome, referenceReport(fed, b, 2, 1));
}

}  // namespace

namespace {

TEST_F(Hostile, FailedWritesOfTheReportOrUsageEndWithStatusTwo) {
    const std::string a = writeFixture("a", "abcab"), b = writeFixture("b", "zabcaxbcabq");
    const std::vector<std::string> reportRun{"tindel", "4", "2", a, b}, usageRun{"tindel"};
    const struct {
        const char* name;
        std::function<void()> setUp;  // run in the child, standard output already on a file
        std::string reason;
    } cases[] = {
        {"standard output on /dev/full",
         [] { dup2(open("/dev/full", O_WRONLY), 1); }, "No space left on device"},
        {"standard output closed", [] { close(1); }, "Bad file descriptor"},
        {"pipe without reader, SIGPIPE ignored",
         [] {
             stdoutToPipeWithoutReader();
             signal(SIGPIPE, SIG_IGN);
         },
         "Broken pipe"},
        // Standard output starts at the size limit, so that its first byte is already too much,
        // while standard error, from offset 0, can take the message.
        {"file past the size limit, SIGXFSZ ignored",
         [] {
             const rlimit limit{4096, 4096};
             setrlimit(RLIMIT_FSIZE, &limit);
             lseek(1, 4096, SEEK_SET);
             signal(SIGXFSZ, SIG_IGN);
         },
         "File too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::vector<std::string>& argv : {reportRun, usageRun}) {
            SCOPED_TRACE(argv.size() == 1 ? "usage line" : "report");
            const Outcome outcome = runArgv(TINDEL_BINARY, argv, std::nullopt, 0, c.setUp);
            EXPECT_EQ(outcome.out, "");
            // The usage line is no report, and its message says so.
            const std::string what = argv.size() == 1 ? "the usage line" : "the report";
            EXPECT_EQ(outcome.err, "tindel: cannot write " + what + ": " + c.reason + "\n");
            EXPECT_EQ(outcome.status, 2);
        }
    }
}

TEST_F(Hostile, DefaultSigpipeStillEndsTheRun) {
    const std::string a = writeFixture("a", "abcab");
    const std::vector<std::string> reportRun{"tindel", "4", "2", a, a}, usageRun{"tindel"};
    const auto setUp = [] {
        stdoutToPipeWithoutReader();
        signal(SIGPIPE, SIG_DFL);
    };
    for (const std::vector<std::string>& argv : {reportRun, usageRun}) {
        SCOPED_TRACE(argv.size() == 1 ? "usage line" : "report");
        const Outcome outcome = runArgv(TINDEL_BINARY, argv, std::nullopt, 0, setUp);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.signal, SIGPIPE);
    }
}

TEST_F(Hostile, UnprintableBytesOfPathsAreEscapedInMessages) {
    const std::string good = writeFixture("good", "abc");
    const std::string directory = freshPath("dir");
    const struct {
        const char* name;
        std::string path, shown;
    } cases[] = {
        {"line feed", "x\ny", "x\\ny"},
        {"terminal escape sequence", "\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {"tab, carriage return and bell", "a\tb\rc\a", "a\\tb\\rc\\a"},
        {"backslash", "back\\slash", "back\\\\slash"},
        {"DEL", "del\x7f", "del\\x7f"},
        {"UTF-8 letters stay", "m\xc3\xa9lodie \xe2\x99\xab", "m\xc3\xa9lodie \xe2\x99\xab"},
        {"C1 control in UTF-8", "csi\xc2\x9b", "csi\\xc2\\x9b"},
        {"byte outside UTF-8", "latin\xe9", "latin\\xe9"},
        {"UTF-8 cut short", "cut\xe2\x99", "cut\\xe2\\x99"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string missing = directory + "/" + c.path;
        expectReadError(runTindel({"1", "1", missing, good}), directory + "/" + c.shown,
                        "No such file or directory");
        expectReadError(runTindel({"1", "1", good, missing}), directory + "/" + c.shown,
                        "No such file or directory");
    }
    const Outcome usage = runProgram(TINDEL_BINARY, {"1"}, "my\ntindel\x1b[2J");
    EXPECT_EQ(usage.out, "Syntax: my\\ntindel\\x1b[2J k alpha fileA fileB\n");
    EXPECT_EQ(usage.status, 1);
}

TEST_F(Hostile, RunsTooLargeForTheMachineAreRefusedBeforeTheInputsAreRead) {
    // Under a small address space, reading one of these inputs whole would end in "out of
    // memory"; the refusal must come first. AddressSanitizer needs more address space than that.
#if defined(__SANITIZE_ADDRESS__)
    const long long addressSpace = 0;
#else
    const long long addressSpace = 256LL * 1024 * 1024;
#endif
    // A sparse file of the greatest length takes no disk space.
    const std::string longest = freshPath("sparse");
    const int fd = open(longest.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, 2147483647), 0);
    close(fd);
    const std::string five = writeFixture("five", "abcde");
    const std::string megabyte = writeFixture("megabyte", std::string(1 << 20, 'a'));
    const struct {
        const char* name;
        std::string a, b;
    } cases[] = {
        {"2147483647 bytes against 5 as fileA", longest, five},
        {"2147483647 bytes against 5 as fileB", five, longest},
        {"endless stream against 1 MiB as fileA", "/dev/zero", megabyte},
        {"endless stream against 1 MiB as fileB", megabyte, "/dev/zero"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome =
            runArgv(TINDEL_BINARY, {"tindel", "1", "1", c.a, c.b}, std::nullopt, addressSpace);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("tindel: the run needs about ", 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.status, 2);
    }
    unlink(longest.c_str());
}

}  // namespace
