// The public functions of tindel/tindel.h: a table of cases per function against the plain
// references, every method against the others on random pairs, and the errors.
#include <sys/mman.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "apiReference.h"
#include "tindel/tindel.h"

namespace {

using tindel::Method;

// Only indelDistance and transpositionInvariantDistance take all four. gapLimitedDistance refuses
// sparseFast and bitParallel, and searchOccurrences refuses sparseFast, as MethodsNotOfferedSaySo
// checks, so a test that loops over this array must keep to the first two functions.
const Method everyMethod[] = {Method::dense, Method::sparse, Method::sparseFast,
                              Method::bitParallel};
const Method denseAndSparse[] = {Method::dense, Method::sparse};

// Labels the failure traces, and MethodsNotOfferedSaySo builds the text it expects in error
// messages from it, so the spellings must match the library's own. It does not call
// tindel::methodName, which NamesParseBack tests separately.
std::string nameOf(Method method) {
    switch (method) {
        case Method::dense: return "dense";
        case Method::sparse: return "sparse";
        case Method::sparseFast: return "sparseFast";
        case Method::bitParallel: return "bitParallel";
    }
    // Reached for a value without a case above, such as static_cast<Method>(17).
    return "?";
}

// A string literal passed here ends at its first zero byte, so sequences that contain 0 are
// written as number lists instead.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// n symbols from lo..hi, from a fixed seed.
Bytes randomBytes(std::mt19937& random, size_t n, int lo, int hi) {
    // The standard does not allow uniform_int_distribution over an 8-bit type, so symbols are
    // drawn as int and narrowed afterwards. lo..hi must therefore lie within 0..255, or the cast
    // would wrap values out of the range asked for.
    std::uniform_int_distribution<int> symbol(lo, hi);
    Bytes s(n);
    for (auto& c : s) c = static_cast<std::uint8_t>(symbol(random));
    return s;
}

// The name goes into the failure trace beside the method's name, since the sequences themselves
// are not printed.
struct PairCase {
    const char* name;
    Bytes a, b;
};

// Pairs that reach the corners: empty sides, single symbols, the byte range's ends, equal and
// disjoint sequences, ties between transpositions, and lengths around the 64-symbol word.
std::vector<PairCase> pairCases() {
    // One generator feeds all the random cases, and a braced list is evaluated left to right, so
    // the data is the same on every call. Putting a new random case before the others changes the
    // symbols of those after it.
    std::mt19937 random(1201);
    return {
        {"both empty", {}, {}},
        {"empty a", {}, bytes("xyz")},
        {"empty b", bytes("xyz"), {}},
        {"single bytes a fifth apart", {60}, {67}},
        {"equal", bytes("abcab"), bytes("abcab")},
        {"a transposed copy", {10, 12, 14, 10}, {15, 17, 19, 15}},
        {"ties at -5 and +5", {10}, {5, 15}},
        {"ties at +3 and +4", {10, 10}, {13, 14}},
        {"bytes 0 and 255", {0, 255, 0}, {255, 0, 255}},
        {"only the farthest transpositions match", {0, 0}, {255}},
        {"line feeds", bytes("abc\n"), bytes("abc")},
        {"a melody and its variation",
         {60, 62, 64, 65, 67, 65, 64, 62, 60},
         {65, 67, 69, 70, 72, 74, 70, 69, 67, 65}},
        {"64 symbols, one word", randomBytes(random, 64, 40, 47), randomBytes(random, 70, 44, 51)},
        {"65 symbols, a carry into the second word", randomBytes(random, 65, 0, 3),
         randomBytes(random, 64, 1, 4)},
        {"130 against 90", randomBytes(random, 130, 100, 115), randomBytes(random, 90, 96, 111)},
        {"200 against 200 over all bytes", randomBytes(random, 200, 0, 255),
         randomBytes(random, 200, 0, 255)},
    };
}

TEST(IndelDistance, EveryMethodEqualsTheReference) {
    for (const PairCase& c : pairCases()) {
        // At transposition 0 the transposing reference is the plain indel distance. It is computed
        // once per pair, outside the loop over the methods.
        const int expected = referenceIndel(ints(c.a), ints(c.b), 0);
        for (Method method : everyMethod) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(method));
            EXPECT_EQ(tindel::indelDistance(c.a, c.b, method), expected);
        }
    }
}

// The transposition is compared as well as the distance, so a method that finds the right distance
// at another equally good t fails. For {10} against {5, 15}, both -5 and +5 match one symbol and
// leave one over, distance 1, and better() settles on -5.
TEST(TranspositionInvariantDistance, EveryMethodEqualsTheReferenceWithItsTransposition) {
    for (const PairCase& c : pairCases()) {
        const tindel::TranspositionResult expected = expectedInvariant(c.a, c.b);
        for (Method method : everyMethod) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(method));
            const tindel::TranspositionResult got =
                tindel::transpositionInvariantDistance(c.a, c.b, method);
            EXPECT_EQ(got.distance, expected.distance);
            EXPECT_EQ(got.transposition, expected.transposition);
        }
    }
}

// The tie rule and the empty sides, written out.
TEST(TranspositionInvariantDistance, KnownTranspositions) {
    struct Case {
        const char* name;
        Bytes a, b;
        int distance, transposition;
    };
    // The answers are literals, so this table also holds if the reference's tie rule is changed by
    // mistake. The distance is both lengths less two per matched pair: {65, 67} moved by -5 gives
    // {60, 62}, which leaves only the 90, so 2 + 3 - 4 = 1. For {1, 2} against {1, 9, 3}, no t
    // matches two pairs, so the best is 2 + 3 - 2 = 3, reached at t = 0 and at t = 1 among others,
    // and 0 has the least |t|.
    const Case cases[] = {
        {"a fifth up", {60, 62, 64}, {67, 69, 71}, 0, 7},
        {"a fourth down", {65, 67}, {60, 62, 90}, 1, -5},
        {"equal |t|: the lower", {10}, {5, 15}, 1, -5},
        {"equal distance: the least |t|", {10, 10}, {13, 14}, 2, 3},
        {"t = 0 among equals", {1, 2}, {1, 9, 3}, 3, 0},
        {"empty a", {}, {1, 2, 3}, 3, 0},
        {"both empty", {}, {}, 0, 0},
        {"farthest reach", {0}, {255}, 0, 255},
    };
    for (const Case& c : cases)
        for (Method method : everyMethod) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(method));
            const auto got = tindel::transpositionInvariantDistance(c.a, c.b, method);
            EXPECT_EQ(got.distance, c.distance);
            EXPECT_EQ(got.transposition, c.transposition);
        }
}

TEST(GapLimitedDistance, BothMethodsEqualTheReference) {
    struct Case {
        const char* a;
        const char* b;
        int alpha;
    };
    // Some pairs come back with another alpha, such as abc / axbc at 1 and at 0, so that only the
    // limit differs between them. INT_MIN and INT_MAX catch arithmetic on alpha that overflows, as
    // alpha + 1 would at INT_MAX.
    const Case cases[] = {
        {"abcab", "abcab", 0}, {"ab", "ba", 0},         {"abc", "axbc", 1},
        {"abc", "axbc", 0},    {"bc", "xxccabc", 3},    {"bc", "xxccabc", 5},
        {"a", "aab", 0},       {"ab", "xy", 2},         {"", "", 0},
        {"", "", -1},          {"", "ab", 1},           {"", "ab", 2},
        {"abc", "", 2},        {"abc", "abc", INT_MIN}, {"abcd", "badc", INT_MAX},
    };
    for (const Case& c : cases) {
        // Empty where the reference finds no distance within the limit. Two optionals are equal
        // only if both are empty or both hold the same value, so a method must report the absence
        // too and not return some large number.
        const std::optional<int> expected = expectedGapLimited(bytes(c.a), bytes(c.b), c.alpha);
        for (Method method : denseAndSparse) {
            SCOPED_TRACE(std::string(c.a) + " / " + c.b + ", alpha " + std::to_string(c.alpha) +
                         ", " + nameOf(method));
            EXPECT_EQ(tindel::gapLimitedDistance(bytes(c.a), bytes(c.b), c.alpha, method),
                      expected);
        }
    }
}

void expectOccurrences(const std::vector<tindel::Occurrence>& got,
                       const std::vector<tindel::Occurrence>& expected) {
    // Must be fatal, because the loop below indexes expected by the size of got. It leaves only
    // this helper, so the calling test goes on. Entries are compared by position, which makes
    // ascending ends part of what is checked.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("occurrence " + std::to_string(i));
        EXPECT_EQ(got[i].end, expected[i].end);
        EXPECT_EQ(got[i].transposition, expected[i].transposition);
        EXPECT_EQ(got[i].distance, expected[i].distance);
    }
}

TEST(SearchOccurrences, BothMethodsEqualTheReference) {
    struct Case {
        const char* name;
        Bytes pattern, text;
        int k;
    };
    std::mt19937 random(1202);
    // Ends count from 1: {60, 62, 64} in {1, 67, 69, 71, 2} with k = 0 is found at end 4 with t =
    // 7 and distance 0. Each end keeps one transposition, so {10} in {5, 15, 10} gives three
    // occurrences, with t = -5, 5 and 0. A negative k must list nothing, since no distance is
    // below 0.
    const Case cases[] = {
        {"exact, untransposed", bytes("ab"), bytes("abab"), 0},
        {"a transposed copy", {60, 62, 64}, {1, 67, 69, 71, 2}, 0},
        {"gapped, k < m", bytes("abc"), bytes("axbxc"), 2},
        {"k >= m: the dense search takes every end", bytes("abc"), bytes("zzbzz"), 3},
        {"huge k", bytes("ab"), bytes("xab"), INT_MAX},
        {"negative k", bytes("ab"), bytes("ab"), -1},
        {"least k", bytes("ab"), bytes("ab"), INT_MIN},
        {"empty pattern", {}, bytes("xyz"), 0},
        {"empty pattern, negative k", {}, bytes("xyz"), -1},
        {"empty text", bytes("ab"), {}, 5},
        {"ties between transpositions", {10}, {5, 15, 10}, 0},
        {"bytes 0 and 255", {0, 255}, {255, 0, 255, 0}, 1},
        {"random, 12 in 80", randomBytes(random, 12, 50, 53), randomBytes(random, 80, 48, 55), 5},
        {"random, 70 in 100", randomBytes(random, 70, 0, 2), randomBytes(random, 100, 0, 3), 30},
    };
    for (const Case& c : cases)
        for (Method method : {Method::dense, Method::sparse, Method::bitParallel}) {
            SCOPED_TRACE(std::string(c.name) + ", " + nameOf(method));
            // The sparse search has a reference of its own, which counts matched pairs only, so an
            // empty pattern has no occurrence there. The dense and bitParallel searches share the
            // other one, which tries an empty pattern at t = 0.
            expectOccurrences(
                tindel::searchOccurrences(c.pattern, c.text, c.k, method),
                expectedOccurrences(c.pattern, c.text, c.k, method == Method::sparse));
        }
}

// Random pairs over small alphabets at random places of the byte range: the methods of each
// function agree with each other, and the two searches agree where the report's do (k < m).
TEST(Methods, AgreeWithEachOtherOnRandomPairs) {
    std::mt19937 random(1203);
    const auto draw = [&](int lo, int hi) {
        return std::uniform_int_distribution<int>(lo, hi)(random);
    };
    for (int round = 0; round < 150; ++round) {
        const int symbols = draw(1, 12);
        // The bound keeps the top symbol inside a byte: with 12 symbols the base is at most 244
        // and the highest symbol 244 + 11 = 255. Separate bases put the two sequences at different
        // heights, so the best transposition is often not 0.
        const int baseA = draw(0, 256 - symbols), baseB = draw(0, 256 - symbols);
        // Only one draw stands among a call's arguments. With two, the compiler would choose their
        // order, and the seed would no longer fix the pairs.
        const Bytes a = randomBytes(random, draw(0, 150), baseA, baseA + symbols - 1);
        const Bytes b = randomBytes(random, draw(0, 150), baseB, baseB + symbols - 1);
        SCOPED_TRACE("round " + std::to_string(round) + ", m " + std::to_string(a.size()) + ", n " +
                     std::to_string(b.size()));

        // The dense answers are the yardstick in this test; the table tests above tie them to the
        // references.
        const int indel = tindel::indelDistance(a, b, Method::dense);
        const auto invariant = tindel::transpositionInvariantDistance(a, b, Method::dense);
        for (Method method : everyMethod) {
            SCOPED_TRACE(nameOf(method));
            // Fatal, so the first disagreement ends the test and the traces name its round and
            // method, instead of repeating it over the rounds left.
            ASSERT_EQ(tindel::indelDistance(a, b, method), indel);
            const auto got = tindel::transpositionInvariantDistance(a, b, method);
            ASSERT_EQ(got.distance, invariant.distance);
            ASSERT_EQ(got.transposition, invariant.transposition);
        }
        const int alpha = draw(-1, 6);
        ASSERT_EQ(tindel::gapLimitedDistance(a, b, alpha, Method::sparse),
                  tindel::gapLimitedDistance(a, b, alpha, Method::dense));

        // The two searches agree for k < m only, so not for an empty pattern.
        const int k = a.empty() ? 0 : draw(0, static_cast<int>(a.size()) - 1);
        // Leaving out all m pattern symbols already costs m, so a distance below m needs a matched
        // pair, and there both searches count the same alignments. An empty pattern gets k = 0,
        // which is not below m: both calls still run, but their lists are not compared.
        const auto sparse = tindel::searchOccurrences(a, b, k, Method::sparse);
        const auto dense = tindel::searchOccurrences(a, b, k, Method::dense);
        if (!a.empty()) expectOccurrences(sparse, dense);
        // The kernel lists what the dense table lists for every k, k >= m included.
        const int anyK = draw(-1, static_cast<int>(a.size()) + 1);
        expectOccurrences(tindel::searchOccurrences(a, b, anyK, Method::bitParallel),
                          tindel::searchOccurrences(a, b, anyK, Method::dense));
    }
}

// A message must name the function and what is wrong with the call.
template <typename Call>
void expectInvalid(Call call, const std::string& function, const std::string& what) {
    // Only std::invalid_argument is caught. An exception of another type passes through and fails
    // the test in GoogleTest itself.
    try {
        call();
        ADD_FAILURE() << function << " did not throw";
    } catch (const std::invalid_argument& error) {
        const std::string message = error.what();
        // The function is given without its namespace, which is added here. Both checks look for a
        // part of the message, so the rest of its wording can change freely.
        EXPECT_NE(message.find("tindel::" + function), std::string::npos) << message;
        EXPECT_NE(message.find(what), std::string::npos) << message;
    }
}

TEST(Errors, MethodsNotOfferedSaySo) {
    const Bytes a = bytes("abc"), b = bytes("abd");
    for (Method method : {Method::sparseFast, Method::bitParallel}) {
        const std::string name = "Method::" + nameOf(method);
        expectInvalid([&] { tindel::gapLimitedDistance(a, b, 2, method); }, "gapLimitedDistance",
                      name);
    }
    // searchOccurrences does offer bitParallel, so sparseFast is the one named method it must
    // refuse.
    expectInvalid([&] { tindel::searchOccurrences(a, b, 1, Method::sparseFast); },
                  "searchOccurrences", "Method::sparseFast");
    // A value with no enumerator has no name to print, so the message must give its number
    // instead.
    const Method unknown = static_cast<Method>(17);
    expectInvalid([&] { tindel::indelDistance(a, b, unknown); }, "indelDistance", "Method(17)");
    expectInvalid([&] { tindel::transpositionInvariantDistance(a, b, unknown); },
                  "transpositionInvariantDistance", "Method(17)");
    expectInvalid([&] { tindel::gapLimitedDistance(a, b, 2, unknown); }, "gapLimitedDistance",
                  "Method(17)");
    expectInvalid([&] { tindel::searchOccurrences(a, b, 1, unknown); }, "searchOccurrences",
                  "Method(17)");
}

// Every method's name parses back to it, in any case; other names parse to nothing.
TEST(Methods, NamesParseBack) {
    for (const Method method :
         {Method::dense, Method::sparse, Method::sparseFast, Method::bitParallel})
        EXPECT_EQ(tindel::parseMethod(tindel::methodName(method)), method);
    EXPECT_EQ(tindel::methodName(Method::sparseFast), "sparseFast");
    EXPECT_EQ(tindel::parseMethod("sparsefast"), Method::sparseFast);
    EXPECT_EQ(tindel::parseMethod("BITPARALLEL"), Method::bitParallel);
    // Near misses: a trailing space, a name cut short, a valid name with more behind it, and a
    // part of one. The whole string has to match, with only its case ignored.
    for (const char* name : {"", "sparse ", "spars", "sparseFastest", "fast"})
        EXPECT_FALSE(tindel::parseMethod(name)) << name;
    // An unknown value gives an empty name, which parseMethod refuses above, so it cannot turn
    // into a real method on the way back.
    EXPECT_EQ(tindel::methodName(static_cast<Method>(17)), "");
}

// A sequence one symbol too long is refused before a symbol is read: it lies in memory that
// cannot be read at all.
TEST(Errors, TooLongSequencesAreRefusedUnread) {
    // This is 2^30 - 1, so the longest sequence accepted holds 1073741822 symbols. The digits are
    // repeated in the expected message below and must change together with it.
    const size_t tooLong = 1073741823;
    void* reserved =
        mmap(nullptr, tooLong, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure with MAP_FAILED, which is not a null pointer. Going on with it would
    // make the reads below fault for the wrong reason.
    ASSERT_NE(reserved, MAP_FAILED);
    // Built from a pointer and a length, this must not touch the symbols either: with PROT_NONE a
    // single read kills the test process.
    const tindel::Sequence huge(static_cast<const std::uint8_t*>(reserved), tooLong);
    const Bytes small = bytes("ab");
    const std::string size = "holds 1073741823 symbols";
    for (Method method : everyMethod) {
        SCOPED_TRACE(nameOf(method));
        // The long sequence stands on one side at a time, and the message must name that
        // parameter, so a length check that covers only one side is noticed.
        expectInvalid([&] { tindel::indelDistance(huge, small, method); }, "indelDistance",
                      "sequence a " + size);
        expectInvalid([&] { tindel::transpositionInvariantDistance(small, huge, method); },
                      "transpositionInvariantDistance", "sequence b " + size);
    }
    for (Method method : denseAndSparse) {
        SCOPED_TRACE(nameOf(method));
        expectInvalid([&] { tindel::gapLimitedDistance(small, huge, 3, method); },
                      "gapLimitedDistance", "sequence b " + size);
        expectInvalid([&] { tindel::searchOccurrences(huge, small, 1, method); },
                      "searchOccurrences", "sequence pattern " + size);
        expectInvalid([&] { tindel::searchOccurrences(small, huge, 1, method); },
                      "searchOccurrences", "sequence text " + size);
    }
    expectInvalid([&] { const tindel::PreparedQuery query(huge); }, "PreparedQuery",
                  "sequence query " + size);
    // Comes last because huge points into this mapping. The checks in expectInvalid are not fatal,
    // so a wrong message still leads here.
    munmap(reserved, tooLong);
}

}  // namespace
