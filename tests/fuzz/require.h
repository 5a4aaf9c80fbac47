// The fuzzers' one check: a broken expectation goes to standard error and the run aborts, which
// libFuzzer reports with the input that broke it (kept in build-fuzz/fuzz-artifacts by run).
#pragma once

#include <cstdio>
#include <cstdlib>

// Aborts with "broken: <what>" on standard error unless holds.
inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}
