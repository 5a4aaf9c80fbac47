#include "driver/runTindel.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string temporaryDirectory() {
    static std::string directory = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/tindel-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return pattern;
    }();
    return directory;
}

}  // namespace

Outcome runProgram(const std::string& program, const std::vector<std::string>& operands,
                   const std::string& argv0) {
    const std::string outPath = writeFixture("stdout", "");
    const std::string errPath = writeFixture("stderr", "");
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(argv0.c_str()));
    for (const std::string& operand : operands) argv.push_back(const_cast<char*>(operand.c_str()));
    argv.push_back(nullptr);

    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_TRUNC);
        const int err = open(errPath.c_str(), O_WRONLY | O_TRUNC);
        const int in = open("/dev/null", O_RDONLY);
        dup2(out, 1);
        dup2(err, 2);
        dup2(in, 0);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return Outcome{slurp(outPath), slurp(errPath), WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

Outcome runTindel(const std::vector<std::string>& operands) {
    return runProgram(TINDEL_BINARY, operands);
}

std::string maskTimes(const std::string& text) {
    static const std::regex figure("[0-9]+ms");
    return std::regex_replace(text, figure, "#ms");
}

std::string writeFixture(const std::string& name, const std::string& bytes) {
    static int serial = 0;
    const std::string path = temporaryDirectory() + "/" + std::to_string(++serial) + "-" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}
