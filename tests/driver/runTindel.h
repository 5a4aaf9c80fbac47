// Runs the built tindel and captures what it prints, for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

struct Outcome {
    std::string out;  // standard output
    std::string err;  // standard error
    int status;       // exit status, or -1 when the process did not exit normally
};

// Runs the program with the given operands (argv[0] is argv0) and waits for it.
Outcome runProgram(const std::string& program, const std::vector<std::string>& operands,
                   const std::string& argv0 = "tindel");

// Outcome of `tindel` built by this tree, with the given operands.
Outcome runTindel(const std::vector<std::string>& operands);

// The text with every timing figure (the digits before "ms") replaced by "#".
std::string maskTimes(const std::string& text);

// Writes bytes to a fresh file in the test's temporary directory and returns its path.
std::string writeFixture(const std::string& name, const std::string& bytes);
