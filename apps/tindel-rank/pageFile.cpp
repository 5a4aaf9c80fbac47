/*
 * Writes a page to a temporary file and swaps it in by rename. The constructor settles the real
 * target, its mode and its identity and opens the temporary; any number of writes may follow, then
 * one commit, which closes the descriptor and ends writing. A descriptor of -1 and an empty
 * temporary_ tell the destructor that nothing is left to undo.
 */
#include "pageFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "text/printablePath.h"

using namespace tindel::detail;

namespace fs = std::filesystem;

PageFile::PageFile(const std::string& path) : path_(path), target_(path) {
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // The page replaces what the link points at, not the link.
        std::error_code ignored;
        // Works for a target that does not exist yet; on an error the result is empty and the path
        // as given is used.
        target_ = fs::weakly_canonical(path, ignored).string();
        if (target_.empty()) target_ = path;
    }
    // The umask can only be read by setting it, so it is put back at once. A mask of 022 makes a
    // new page 0644.
    const mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
    if (stat(target_.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode))
            throw PageError("cannot write the page '" + printablePath(path.c_str()) +
                            "': not a regular file");
        mode_ = status.st_mode & 07777;
        device_ = status.st_dev;
        inode_ = status.st_ino;
    }
    // A hidden name in the same folder, so that the rename stays within one file system.
    const fs::path target(target_);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string hidden(1, '.');
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    const std::string name = (folder / hidden).string();
    std::vector<char> pattern(name.begin(), name.end());
    pattern.push_back('\0');
    descriptor_ = mkstemp(pattern.data());
    if (descriptor_ < 0) fail(errno);
    temporary_ = pattern.data();
    if (fstat(descriptor_, &status) != 0) fail(errno);
    temporaryDevice_ = status.st_dev;
    temporaryInode_ = status.st_ino;
}

namespace {

bool isFile(const std::string& path, dev_t device, ino_t inode) {
    struct stat status;
    // Inode numbers are unique only within a device, so both must match; 0 marks that no file was
    // there.
    return inode != 0 && stat(path.c_str(), &status) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

}  // namespace

bool PageFile::replaces(const std::string& path) const { return isFile(path, device_, inode_); }

bool PageFile::isTemporary(const std::string& path) const {
    return !temporary_.empty() && isFile(path, temporaryDevice_, temporaryInode_);
}

PageFile::~PageFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!temporary_.empty()) unlink(temporary_.c_str());
}

void PageFile::fail(int error) const {
    throw PageError("cannot write the page '" + printablePath(path_.c_str()) +
                    "': " + std::strerror(error));
}

void PageFile::write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void PageFile::commit() {
    // On disk before it replaces anything, so that a crash leaves the old file or the new one.
    if (fchmod(descriptor_, mode_) != 0) fail(errno);
    // EINVAL means the descriptor cannot be synced at all, which is no reason to give up the page.
    if (fsync(descriptor_) != 0 && errno != EINVAL) fail(errno);
    const int descriptor = descriptor_;
    // Given up before close, so that the destructor does not close the number a second time when
    // close fails; temporary_ is still set then, and the file is removed.
    descriptor_ = -1;
    if (close(descriptor) != 0) fail(errno);
    if (rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    temporary_.clear();
}
