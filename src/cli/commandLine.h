// The command line of the programs: options split, whole numbers read, and the frame of main.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tindel::detail::cli {

// A command line that cannot be run; what() is one line saying why. guarded prints it with the
// program's name in front and "(see NAME --help)" behind.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One option as given: "--name=value", and "-nVALUE" for a one-letter option, split in two.
struct Option {
    std::string name;                  // such as "--track" or "-j"
    std::optional<std::string> value;  // set exactly when the option takes a value
    std::string argument;              // the argument as written, for messages
};

// The operands of args (the arguments after the program name), in order. Each option goes to
// take as it comes, so that errors come in the order of the arguments; an option named in
// valued takes the value written with it or else the next argument. "-" alone is an operand,
// and so is everything after "--". Throws UsageError for a valued option without a value or a
// value written with another option; take may throw too.
std::vector<std::string> splitArguments(const std::vector<std::string>& args,
                                        std::initializer_list<std::string_view> valued,
                                        const std::function<void(const Option&)>& take);

// The whole decimal number of text from low to high, with a minus sign where low is negative.
// Throws UsageError naming option for anything else.
long long number(const std::string& option, const std::string& text, long long low,
                 long long high);

// Writes text to standard output and flushes it: whether all of it was written.
bool writeOutput(const std::string& text);

// The exit status of body; when body throws, 2 after one line "NAME: why" on standard error
// ("NAME: out of memory" for std::bad_alloc, "NAME: why (see NAME --help)" for UsageError).
int guarded(const char* name, const std::function<int()>& body);

// What main needs to know of a program.
struct Program {
    const char* name;     // "tindel-rank"
    const char* usage;    // the text of --help
    const char* version;  // the version that --version prints after the name
};

// The whole of a program's main: parses the arguments after the program name with parse, then
// answers help with the usage and version with "NAME VERSION", or runs the command. The exit
// status: run's, 0 for --help and --version, 2 when the output cannot be written or anything
// throws (see guarded). Command has the fields help and version.
template <class Command>
int runProgram(const Program& program, int argc, char** argv,
               Command (*parse)(const std::vector<std::string>&), int (*run)(const Command&)) {
    return guarded(program.name, [&] {
        const Command command = parse(std::vector<std::string>(argv + (argc > 0), argv + argc));
        if (command.help) return writeOutput(program.usage) ? 0 : 2;
        if (command.version)
            return writeOutput(std::string(program.name) + " " + program.version + "\n") ? 0 : 2;
        return run(command);
    });
}

}  // namespace tindel::detail::cli
