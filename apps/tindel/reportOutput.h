// Standard output, which carries the report: a write that fails there must not pass for a
// complete run.
#pragma once

#include <stdexcept>

// Thrown when standard output cannot take the report; what() is the system's reason.
struct reportWriteError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Flushes standard output. Throws reportWriteError when the flush, or any write since the
// program started, failed.
void flushReport();

// Flushes and closes standard output, with the same check; nothing is written to it afterwards.
void closeReport();
