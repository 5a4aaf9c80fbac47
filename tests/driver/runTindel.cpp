/*
 * Runs a program in a forked child whose output goes to files, then returns that text with the
 * exit status or signal and the peak memory. The other run functions only build an argument vector
 * for runArgv, which gets its capture files from writeFixture. Fixtures share one directory,
 * created on first use and deleted with the static objects, so their paths are good only until
 * then.
 */
#include "driver/runTindel.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A directory of its own for each test process, removed when the process ends.
struct TemporaryDirectory {
    std::string path;
    TemporaryDirectory() {
        const char* base = std::getenv("TMPDIR");
        path = std::string(base != nullptr ? base : "/tmp") + "/tindel-test-XXXXXX";
        // mkdtemp overwrites the X's in place, so path holds the real name afterwards.
        if (mkdtemp(path.data()) == nullptr) std::abort();
    }
    ~TemporaryDirectory() {
        // With an error code, a failed removal is reported here instead of thrown from a
        // destructor, which would terminate the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& temporaryDirectory() {
    static const TemporaryDirectory directory;
    return directory.path;
}

}  // namespace

Outcome runArgv(const std::string& program, const std::vector<std::string>& argv,
                const std::optional<std::string>& stdinBytes, long long addressSpaceBytes,
                const std::function<void()>& inChild) {
    // Files, unlike pipes, let the child print any amount before the parent reads. They must exist
    // before the fork, since the child opens them without O_CREAT.
    const std::string outPath = writeFixture("stdout", "");
    const std::string errPath = writeFixture("stderr", "");
    std::vector<char*> pointers;
    for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
    pointers.push_back(nullptr);

    int feed[2] = {-1, -1};
    if (stdinBytes && pipe(feed) != 0) std::abort();
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
        const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        const int in = stdinBytes ? feed[0] : open("/dev/null", O_RDONLY);
        // A write end left open here would keep the child from ever seeing end of input.
        if (stdinBytes) close(feed[1]);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        if (addressSpaceBytes > 0) {
            const rlimit limit{static_cast<rlim_t>(addressSpaceBytes),
                               static_cast<rlim_t>(addressSpaceBytes)};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (inChild) inChild();
        execv(program.c_str(), pointers.data());
        // Reached only when execv fails. _exit skips static destructors, which would delete the
        // directory the parent still reads.
        _exit(127);
    }
    if (stdinBytes) {
        close(feed[0]);
        const char* data = stdinBytes->data();
        size_t left = stdinBytes->size();
        while (left > 0) {
            const ssize_t written = write(feed[1], data, left);
            if (written <= 0) break;
            data += written;
            left -= static_cast<size_t>(written);
        }
        // Must precede the wait: a child that reads to end of input would otherwise never finish.
        close(feed[1]);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return Outcome{slurp(outPath), slurp(errPath), WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                   WIFSIGNALED(status) ? WTERMSIG(status) : 0, usage.ru_maxrss};
}

Outcome runProgram(const std::string& program, const std::vector<std::string>& operands,
                   const std::string& argv0) {
    std::vector<std::string> argv{argv0};
    argv.insert(argv.end(), operands.begin(), operands.end());
    return runArgv(program, argv);
}

Outcome runWithoutArguments(const std::string& program) { return runArgv(program, {}); }

Outcome runTindel(const std::vector<std::string>& operands,
                  const std::optional<std::string>& stdinBytes) {
    std::vector<std::string> argv{"tindel"};
    argv.insert(argv.end(), operands.begin(), operands.end());
    return runArgv(TINDEL_BINARY, argv, stdinBytes);
}

// Copies digit runs unless "ms" follows: "1.25ms" becomes "1.#ms", while "12 s" stays.
std::string maskTimes(const std::string& text) {
    std::string masked;
    size_t i = 0;
    while (i < text.size()) {
        size_t end = i;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > i && text.compare(end, 2, "ms") == 0) {
            masked += '#';
        } else {
            masked.append(text, i, end - i);
            // Without digits, end must still advance, or the loop would not progress.
            if (end == i) masked += text[end++];
        }
        i = end;
    }
    return masked;
}

std::string writeFixture(const std::string& name, const std::string& bytes) {
    static int serial = 0;
    const std::string path = temporaryDirectory() + "/" + std::to_string(++serial) + "-" + name;
    // The temporary stream closes at the end of this statement, so the bytes are written out
    // before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
