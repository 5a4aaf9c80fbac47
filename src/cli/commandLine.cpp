/*
 * Turns raw program arguments into options, operands and checked numbers, and turns failures into
 * messages and an exit status. Splitting makes one pass and hands each option to the callback at
 * once, so options before a bad one have already taken effect when the error is thrown. Bad input
 * is reported by throwing UsageError, which reaches the user as one line when the parsing runs
 * inside guarded. Arguments quoted in these errors go through printablePath first.
 */
#include "cli/commandLine.h"

#include <cstdio>
#include <new>

#include "text/printablePath.h"

namespace tindel::detail::cli {

std::vector<std::string> splitArguments(const std::vector<std::string>& args,
                                        std::initializer_list<std::string_view> valued,
                                        const std::function<void(const Option&)>& take) {
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            operands.insert(operands.end(), args.begin() + static_cast<long>(i) + 1, args.end());
            break;
        }
        // An empty argument is an operand too, like a lone "-".
        if (args[i].size() < 2 || args[i][0] != '-') {
            operands.push_back(args[i]);
            continue;
        }
        Option option{args[i], std::nullopt, args[i]};
        if (option.name.rfind("--", 0) == 0) {
            const std::size_t equals = option.name.find('=');
            if (equals != std::string::npos) {
                // Splits at the first '=', so "--a=b=c" gives "b=c"; "--a=" gives an empty value
                // that still counts as given, and the next argument is left alone.
                option.value = option.name.substr(equals + 1);
                option.name.erase(equals);
            }
        } else if (option.name.size() > 2) {
            // Short options do not bundle: "-xy" is "-x" with the value "y", an error unless "-x"
            // is in valued.
            option.value = option.name.substr(2);
            option.name.erase(2);
        }
        bool takesValue = false;
        for (const std::string_view name : valued) takesValue = takesValue || option.name == name;
        if (takesValue && !option.value) {
            if (i + 1 == args.size())
                throw UsageError(printablePath(option.name.c_str()) + " needs a value");
            // The next argument is taken whatever it looks like, even "--" or "-x"; the increment
            // keeps the loop from reading it again.
            option.value = args[++i];
        } else if (!takesValue && option.value) {
            throw UsageError(printablePath(option.name.c_str()) + " takes no value");
        }
        take(option);
    }
    return operands;
}

long long number(const std::string& option, const std::string& text, long long low,
                 long long high) {
    // A lone "-", or a minus where low is not negative, stays in the digits and fails there.
    const bool negative = low < 0 && text.size() > 1 && text[0] == '-';
    const long long bound = negative ? -low : high;
    long long value = 0;
    bool digits = !text.empty();
    for (const char c : std::string_view(text).substr(negative ? 1 : 0)) {
        // Testing value before it grows stops long input early: with high 64, "1000" ends at its
        // last digit, as 100 is already past 64, while "100" is left to the range check below.
        if (c < '0' || c > '9' || value > bound) {
            digits = false;
            break;
        }
        value = value * 10 + (c - '0');
    }
    if (negative) value = -value;
    if (!digits || value < low || value > high)
        throw UsageError(option + " needs a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + printablePath(text.c_str()) + "'");
    return value;
}

bool writeOutput(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Buffered text may fail only when flushed, and ferror also catches an earlier failed write to
    // stdout.
    const bool flushed = std::fflush(stdout) == 0 && !std::ferror(stdout);
    return written && flushed;
}

int guarded(const char* name, const std::function<int()>& body) {
    // The derived types come before std::exception, which would otherwise catch them first;
    // anything not derived from it passes through.
    try {
        return body();
    } catch (const UsageError& error) {
        std::fprintf(stderr, "%s: %s (see %s --help)\n", name, error.what(), name);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", name);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", name, error.what());
    }
    return 2;
}

}  // namespace tindel::detail::cli
