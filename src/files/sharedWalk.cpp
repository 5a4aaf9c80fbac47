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

bool SharedWalk::take(std::vector<std::string>& paths, std::size_t count,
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
            if (stat(root.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                folders_.push_back(std::make_unique<Folder>(root, status, nullptr));
            else
                paths.push_back(root);
            continue;
        }
        if (!paths.empty()) return true;
        if (listing_ == 0) return false;
        changed_.wait(hold);
    }
}

void SharedWalk::list(std::unique_ptr<Folder> folder, std::vector<std::string>& paths,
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
        // Plain files cost no stat here: their type comes from the listing.
        bool regular = entry->d_type == DT_REG;
        if (!regular) {
            struct stat status;
            if (fstatat(dirfd(folder->entries), name, &status, 0) != 0) {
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
            paths.push_back(std::move(path));
        else
            ++leftOut_;
    }
    const std::lock_guard<std::mutex> hold(lock_);
    if (more) folders_.push_back(std::move(folder));
    for (std::unique_ptr<Folder>& inner : found) folders_.push_back(std::move(inner));
}

}  // namespace tindel::detail
