#include "files/sharedWalk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace tindel::detail {

namespace {

// A folder and the folders above it in the walk, to tell a link back up from a folder.
struct Ancestor {
    dev_t device;
    ino_t inode;
    std::shared_ptr<const Ancestor> up;
};

// The path of name inside folder, as std::filesystem joins them (tindel-rank's item names).
std::string joined(const std::string& folder, const char* name) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    path += name;
    return path;
}

// A file handed out, with status when stated.
WalkedFile walked(std::string path, bool stated, const struct stat& status) {
    WalkedFile file;
    file.path = std::move(path);
    file.stated = stated;
    if (stated) file.status = status;
    return file;
}

}  // namespace

struct SharedWalk::Folder {
    std::string path;
    std::shared_ptr<const Ancestor> chain;  // this folder, then the ones above it
    DIR* entries = nullptr;                 // open once a thread has begun to list it

    Folder(std::string path, const struct stat& status, std::shared_ptr<const Ancestor> up)
        : path(std::move(path)),
          chain(std::make_shared<const Ancestor>(Ancestor{status.st_dev, status.st_ino,
                                                          std::move(up)})) {}
    ~Folder() {
        if (entries != nullptr) closedir(entries);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

SharedWalk::SharedWalk(std::vector<std::string> roots, std::vector<std::string> only)
    : roots_(std::move(roots)), only_(std::move(only)) {}

SharedWalk::~SharedWalk() = default;

void SharedWalk::stop() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopped_ = true;
    }
    changed_.notify_all();
}

bool SharedWalk::take(std::vector<WalkedFile>& paths, std::size_t count,
                      const SkipEntry& skip) {
    paths.clear();
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
        if (stopped_) {
            paths.clear();
            return false;
        }
        if (paths.size() >= count) return true;
        if (!folders_.empty()) {
            std::unique_ptr<Folder> folder = std::move(folders_.back());
            folders_.pop_back();
            ++listing_;
            hold.unlock();
            try {
                list(std::move(folder), paths, count, skip);
            } catch (...) {
                hold.lock();
                --listing_;
                changed_.notify_all();
                throw;
            }
            hold.lock();
            --listing_;
            changed_.notify_all();
            continue;
        }
        if (nextRoot_ < roots_.size()) {
            const std::string& root = roots_[nextRoot_++];
            struct stat status;
            const bool stated = stat(root.c_str(), &status) == 0;
            if (stated && S_ISDIR(status.st_mode))
                folders_.push_back(std::make_unique<Folder>(root, status, nullptr));
            else
                paths.push_back(walked(root, stated, status));
            continue;
        }
        if (!paths.empty()) return true;
        if (listing_ == 0) return false;
        changed_.wait(hold);
    }
}

void SharedWalk::list(std::unique_ptr<Folder> folder, std::vector<WalkedFile>& paths,
                      std::size_t count, const SkipEntry& skip) {
    if (folder->entries == nullptr) {
        folder->entries = opendir(folder->path.c_str());
        if (folder->entries == nullptr) {
            skip(folder->path, std::strerror(errno));
            return;
        }
    }
    std::vector<std::unique_ptr<Folder>> found;
    bool more = true;
    while (paths.size() < count) {
        errno = 0;
        const dirent* entry = readdir(folder->entries);
        if (entry == nullptr) {
            if (errno != 0) skip(folder->path, std::strerror(errno));
            more = false;
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        std::string path = joined(folder->path, name);
        struct stat status;
        const bool stated = fstatat(dirfd(folder->entries), name, &status, 0) == 0;
        // A file listed as one whose status cannot be read is handed out all the same, so that
        // reading it says what is wrong, as it would in a walk that reads no status.
        if (entry->d_type != DT_REG) {
            if (!stated) {
                skip(path, std::strerror(errno));
                continue;
            }
            if (S_ISDIR(status.st_mode)) {
                bool back = false;
                for (const Ancestor* above = folder->chain.get(); above != nullptr;
                     above = above->up.get())
                    back = back || (above->device == status.st_dev && above->inode == status.st_ino);
                if (back)
                    skip(path, "a link back into a folder that holds it");
                else
                    found.push_back(std::make_unique<Folder>(std::move(path), status, folder->chain));
                continue;
            }
            if (!S_ISREG(status.st_mode)) {
                skip(path, "not a regular file");
                continue;
            }
        }
        if (keepsFile(only_, path))
            paths.push_back(walked(std::move(path), stated, status));
        else
            ++leftOut_;
    }
    // The folders found go on top of the one listed, the first found last, so that folders are
    // taken nearly in the order of a walk by one thread (and the rows of a database stored in
    // it: a ranking that meets the tunes in the order of the files sets its bar as early).
    const std::lock_guard<std::mutex> hold(lock_);
    if (more) folders_.push_back(std::move(folder));
    for (auto inner = found.rbegin(); inner != found.rend(); ++inner)
        folders_.push_back(std::move(*inner));
}

}  // namespace tindel::detail
