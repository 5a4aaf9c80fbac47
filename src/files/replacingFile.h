// A file written whole or not at all: the text goes to a temporary file beside it, which takes
// its place by rename only once all of it is written, so that a failure never leaves a
// half-written file where one was. The temporary file goes when the writing fails, when the
// object is destroyed uncommitted, and when SIGINT, SIGTERM, SIGHUP or SIGXFSZ ends the process.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tindel::detail {

// Why the file cannot be written, in one line without the path given (the caller names it):
// the system's reason, or "not a regular file", or for the temporary file "cannot make the
// temporary file 'NAME': reason" with its name escaped.
struct ReplaceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ReplacingFile {
public:
    // Creates the temporary file in the folder of path (of its target when path is a link),
    // after installing the signal handlers that remove it (once per process; a signal that was
    // ignored stays ignored). Throws ReplaceError when path names something other than a
    // regular file or the folder takes no new file.
    explicit ReplacingFile(const std::string& path);
    // Removes the temporary file unless commit has put it in place.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Appends text; throws ReplaceError when it cannot be written.
    void write(std::string_view text);
    // Puts the whole file in place of path (with the mode of the file it replaces, or that of a
    // new file); throws ReplaceError when that fails, and then path is as it was.
    void commit();

    // Whether path names the file that this one replaces (so it is an input that must stay),
    // or the temporary file (which a walk of the folder must pass over).
    bool replaces(const std::string& path) const;
    bool isTemporary(const std::string& path) const;

private:
    [[noreturn]] void fail(int error) const;

    std::string target_;  // what the rename replaces
    int slot_ = -1;       // the temporary file's place among those the signal handler removes
    int descriptor_ = -1;
    mode_t mode_ = 0;
    bool committed_ = false;
    // The device and inode of the file replaced (inode 0 when there is none) and of the
    // temporary file.
    dev_t device_ = 0, temporaryDevice_ = 0;
    ino_t inode_ = 0, temporaryInode_ = 0;
};

}  // namespace tindel::detail
