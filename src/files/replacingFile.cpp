#include "files/replacingFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "text/printablePath.h"

namespace fs = std::filesystem;

namespace tindel::detail {

namespace {

// The temporary files that a signal removes, in fixed storage: a signal handler may neither
// allocate nor take a lock. A slot is marked used before its file is made, and freed after the
// file is renamed or removed, so that a signal at any moment finds every file not yet in place
// (at worst it removes a name that is already gone).
struct TemporarySlot {
    std::atomic<bool> used{false};
    char path[PATH_MAX];
};
constexpr int slotCount = 8;
TemporarySlot slots[slotCount];
std::mutex slotLock;  // taking and freeing slots, outside handlers

const int cleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Removes every temporary file, then ends the process by the signal with its default action,
// so that the status is the signal's usual one. Only async-signal-safe calls.
void removeTemporaries(int signal) {
    const int saved = errno;
    for (TemporarySlot& slot : slots)
        if (slot.used.load()) unlink(slot.path);
    errno = saved;
    // SA_RESETHAND has put back the default action, and SA_NODEFER leaves the signal unblocked,
    // so the raise ends the process here.
    raise(signal);
}

void installHandlers() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        for (const int signal : cleanedSignals) {
            struct sigaction old {};
            if (sigaction(signal, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
            struct sigaction action {};
            action.sa_handler = removeTemporaries;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESETHAND | SA_NODEFER;
            sigaction(signal, &action, nullptr);
        }
    });
}

// A free slot holding name, or -1 when every slot is taken or name is too long.
int takeSlot(const std::string& name) {
    if (name.size() >= PATH_MAX) return -1;
    const std::lock_guard<std::mutex> hold(slotLock);
    for (int i = 0; i < slotCount; ++i) {
        if (slots[i].used.load()) continue;
        std::memcpy(slots[i].path, name.c_str(), name.size() + 1);
        slots[i].used.store(true);
        return i;
    }
    return -1;
}

void freeSlot(int slot) {
    if (slot < 0) return;
    const std::lock_guard<std::mutex> hold(slotLock);
    slots[slot].used.store(false);
}

bool isFile(const std::string& path, dev_t device, ino_t inode) {
    struct stat status;
    return inode != 0 && stat(path.c_str(), &status) == 0 && status.st_dev == device &&
           status.st_ino == inode;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path) : target_(path) {
    struct stat status;
    if (lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        // The file replaces what the link points at, not the link.
        std::error_code ignored;
        target_ = fs::weakly_canonical(path, ignored).string();
        if (target_.empty()) target_ = path;
    }
    const mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
    if (stat(target_.c_str(), &status) == 0) {
        if (!S_ISREG(status.st_mode)) throw ReplaceError("not a regular file");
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
    const std::string pattern = (folder / hidden).string();
    installHandlers();
    slot_ = takeSlot(pattern);
    if (slot_ < 0) throw ReplaceError("cannot make the temporary file '" +
                                      printablePath(pattern.c_str()) + "': " +
                                      std::strerror(ENAMETOOLONG));
    // Made in the slot itself, so that the name is there for a signal as soon as the file is.
    descriptor_ = mkostemp(slots[slot_].path, O_CLOEXEC);
    if (descriptor_ < 0) {
        const int error = errno;
        freeSlot(slot_);
        slot_ = -1;
        throw ReplaceError("cannot make the temporary file '" + printablePath(pattern.c_str()) +
                           "': " + std::strerror(error));
    }
    if (fstat(descriptor_, &status) != 0) {
        // The destructor does not run for a constructor that throws.
        const int error = errno;
        close(descriptor_);
        unlink(slots[slot_].path);
        freeSlot(slot_);
        fail(error);
    }
    temporaryDevice_ = status.st_dev;
    temporaryInode_ = status.st_ino;
}

ReplacingFile::~ReplacingFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (slot_ >= 0 && !committed_) unlink(slots[slot_].path);
    freeSlot(slot_);
}

bool ReplacingFile::replaces(const std::string& path) const {
    return isFile(path, device_, inode_);
}

bool ReplacingFile::isTemporary(const std::string& path) const {
    return !committed_ && isFile(path, temporaryDevice_, temporaryInode_);
}

void ReplacingFile::fail(int error) const { throw ReplaceError(std::strerror(error)); }

void ReplacingFile::write(std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = ::write(descriptor_, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void ReplacingFile::commit() {
    // On disk before it replaces anything, so that a crash leaves the old file or the new one.
    if (fchmod(descriptor_, mode_) != 0) fail(errno);
    if (fsync(descriptor_) != 0 && errno != EINVAL) fail(errno);
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0) fail(errno);
    if (rename(slots[slot_].path, target_.c_str()) != 0) fail(errno);
    committed_ = true;
    freeSlot(slot_);
    slot_ = -1;
}

}  // namespace tindel::detail
