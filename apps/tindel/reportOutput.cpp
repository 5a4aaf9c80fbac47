#include "reportOutput.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// errno is cleared before each check, so a failure seen only through the error flag of an
// earlier write, with no fresh errno, still gets a reason.
[[noreturn]] void fail(int error) {
    throw reportWriteError(error != 0 ? std::strerror(error) : "write error");
}

}  // namespace

void flushReport() {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) fail(errno);
}

void closeReport() {
    flushReport();
    errno = 0;
    if (std::fclose(stdout) != 0) fail(errno);
}
