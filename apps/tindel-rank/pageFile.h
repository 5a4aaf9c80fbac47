// The file of --html, written whole or not at all: the page goes to a temporary file beside it,
// which takes its place by rename only once all of it is written, so that a failure never leaves
// a half-written page where a file was.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

// Why the page cannot be written, in one line that names the file.
struct PageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class PageFile {
public:
    // Creates the temporary file in the folder of path (of its target when path is a link).
    // Throws PageError when path names something other than a regular file or the folder takes
    // no new file.
    explicit PageFile(const std::string& path);
    // Removes the temporary file unless commit has put it in place.
    ~PageFile();
    PageFile(const PageFile&) = delete;
    PageFile& operator=(const PageFile&) = delete;

    // Appends text; throws PageError when it cannot be written.
    void write(std::string_view text);
    // Puts the whole page in place of path (with the mode of the file it replaces, or that of a
    // new file); throws PageError when that fails, and then path is as it was.
    void commit();

    // Whether path names the file that the page replaces (so it is an input that must stay),
    // or the temporary file (which a walk of the folder must pass over).
    bool replaces(const std::string& path) const;
    bool isTemporary(const std::string& path) const;

private:
    [[noreturn]] void fail(int error) const;

    std::string path_;       // as given, for messages
    std::string target_;     // what the rename replaces
    std::string temporary_;  // empty once renamed
    int descriptor_ = -1;
    mode_t mode_ = 0;
    // The device and inode of the file replaced (inode 0 when there is none) and of the
    // temporary file.
    dev_t device_ = 0, temporaryDevice_ = 0;
    ino_t inode_ = 0, temporaryInode_ = 0;
};
