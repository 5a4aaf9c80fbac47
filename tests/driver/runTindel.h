// Runs the built tindel and captures what it prints, for the end-to-end tests.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct Outcome {
    std::string out;  // standard output
    std::string err;  // standard error
    int status;       // exit status, or -1 when the process did not exit normally
};

// Runs program with exactly the argument vector argv (argv[0] included; it may be empty) and
// waits for it. Standard input is a pipe that delivers stdinBytes, or /dev/null without them.
// A positive addressSpaceBytes limits the child's address space, so that allocations fail.
Outcome runArgv(const std::string& program, const std::vector<std::string>& argv,
                const std::optional<std::string>& stdinBytes = std::nullopt,
                long long addressSpaceBytes = 0);

// Runs program as argv0 with the given operands.
Outcome runProgram(const std::string& program, const std::vector<std::string>& operands,
                   const std::string& argv0);

// Runs the program with an empty argument vector (argc 0).
Outcome runWithoutArguments(const std::string& program);

// Runs the tindel built by this tree as "tindel" with the given operands.
Outcome runTindel(const std::vector<std::string>& operands,
                  const std::optional<std::string>& stdinBytes = std::nullopt);

// The text with every timing figure (the digits before "ms") replaced by "#".
std::string maskTimes(const std::string& text);

// Writes bytes to a fresh file in the tests' temporary directory and returns its path.
std::string writeFixture(const std::string& name, const std::string& bytes);
