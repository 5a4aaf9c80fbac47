/*
 * Checks argument splitting and bounded number parsing through the exact text they produce. The
 * helper split flattens one call of splitArguments, with its options, operands and any UsageError,
 * into a single string, so each table row compares order, values and error message at once. The
 * number test compares accepted values directly, then matches the whole message of each refusal.
 */
#include "cli/commandLine.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using tindel::detail::cli::number;
using tindel::detail::cli::Option;
using tindel::detail::cli::splitArguments;
using tindel::detail::cli::UsageError;

// The options of args as "name=value" (or "name" alone), then "| " and the operands; or
// "refused: why".
std::string split(const std::vector<std::string>& args) {
    // Declared outside the try so that options taken before a refusal stay in the result, as in
    // "-j=1 refused: stopped at --stop".
    std::string taken;
    try {
        const std::vector<std::string> operands =
            splitArguments(args, {"-j", "--track"}, [&](const Option& option) {
                if (option.name == "--stop") throw UsageError("stopped at " + option.argument);
                // Tests whether a value is present, not whether it is empty: "--track=" keeps its
                // equals sign, while "--quiet" is written without one.
                taken += option.name + (option.value ? "=" + *option.value : "") + " ";
            });
        taken += "|";
        for (const std::string& operand : operands) taken += " " + operand;
        return taken;
    } catch (const UsageError& error) {
        return taken + "refused: " + error.what();
    }
}

TEST(CommandLine, SplitsOptionsAndOperandsInOrder) {
    const struct {
        std::vector<std::string> args;
        std::string split;
    } cases[] = {
        {{}, "|"},
        {{"db", "-j", "4", "a"}, "-j=4 | db a"},
        {{"-j4", "--track=2", "--track", "3"}, "-j=4 --track=2 --track=3 |"},
        {{"--track=", "x"}, "--track= | x"},
        {{"-j", "-5"}, "-j=-5 |"},  // the next argument is the value, whatever it looks like
        {{"-", "--quiet", "--", "--track", "-j"}, "--quiet | - --track -j"},
        {{"-qv"}, "refused: -q takes no value"},
        {{"--quiet=no"}, "refused: --quiet takes no value"},
        {{"a", "--track"}, "refused: --track needs a value"},
        {{"--bad\x1b=1"}, "refused: --bad\\x1b takes no value"},
        // Errors come in the order of the arguments: take has each option before the next one
        // is split.
        {{"-j1", "--stop", "--quiet=1"}, "-j=1 refused: stopped at --stop"},
        {{"-j1", "--quiet=1", "--stop"}, "-j=1 refused: --quiet takes no value"},
    };
    for (const auto& each : cases) EXPECT_EQ(split(each.args), each.split) << each.split;
}

TEST(CommandLine, NumbersStayWithinTheirBounds) {
    EXPECT_EQ(number("-n", "7", 1, 10), 7);
    // Both bounds are inclusive: 10 passes with a high of 10, while 11 is refused below.
    EXPECT_EQ(number("-n", "10", 1, 10), 10);
    EXPECT_EQ(number("-k", "-2147483648", INT_MIN, INT_MAX), INT_MIN);
    EXPECT_EQ(number("-k", "2147483647", INT_MIN, INT_MAX), INT_MAX);
    const struct {
        std::string text;
        // The long runs of nines exceed even long long, so they must be refused rather than wrap
        // into range.
        long long low, high;
    } refused[] = {
        {"", 1, 10},  {"0", 1, 10},  {"11", 1, 10}, {"-1", 1, 10},
        {"+1", 1, 10}, {"1x", 1, 10}, {" 1", 1, 10}, {"-", -5, 5},
        {"-6", -5, 5}, {"99999999999999999999999", 1, 10},
        {"-99999999999999999999999", INT_MIN, INT_MAX},
    };
    for (const auto& each : refused) {
        try {
            number("-n", each.text, each.low, each.high);
            // Reached only when number returns; without it, a wrongly accepted text would pass
            // unnoticed.
            ADD_FAILURE() << "took '" << each.text << "'";
        } catch (const UsageError& error) {
            EXPECT_EQ(std::string(error.what()),
                      "-n needs a whole number from " + std::to_string(each.low) + " to " +
                          std::to_string(each.high) + ", not '" + each.text + "'");
        }
    }
}

}  // namespace
