// Runs the built tindel and captures what it prints, for the end-to-end tests.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct Outcome {
    std::string out;  // standard output
    std::string err;  // standard error
    int status;       // exit status, or -1 when the process did not exit normally
    int signal = 0;   // the signal that ended the process, 0 when it exited
    long peakKiB = 0;  // the process's peak resident set size, in KiB
};

// Runs program with exactly the argument vector argv (argv[0] included; it may be empty) and
// waits for it. Standard input is a pipe that delivers stdinBytes, or /dev/null without them.
// A positive addressSpaceBytes limits the child's address space, so that allocations fail.
// inChild, when given, runs in the child just before the program starts, after standard output
// and error have been pointed at the files whose text the outcome returns; a test can point
// standard output elsewhere there, or change limits and signal dispositions.
Outcome runArgv(const std::string& program, const std::vector<std::string>& argv,
                const std::optional<std::string>& stdinBytes = std::nullopt,
                long long addressSpaceBytes = 0, const std::function<void()>& inChild = {});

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
