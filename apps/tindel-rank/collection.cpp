#include "collection.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace {

// Opens the folder at path (whose status is folder) as the innermost of the walk, unless it
// is one of the folders being walked already (a link that leads back up).
void openFolder(CollectionWalk& walk, const std::string& path, const struct stat& folder,
                const SkipEntry& skip) {
    for (const CollectionWalk::Folder& open : walk.open)
        if (open.device == folder.st_dev && open.inode == folder.st_ino) {
            skip(path, "a link back into a folder that holds it");
            return;
        }
    std::error_code error;
    std::filesystem::directory_iterator entries(path, error);
    if (error) {
        skip(path, error.message());
        return;
    }
    walk.open.push_back({path, std::move(entries), folder.st_dev, folder.st_ino});
}

}  // namespace

std::optional<std::string> nextFile(CollectionWalk& walk, const SkipEntry& skip) {
    for (;;) {
        if (!walk.open.empty()) {
            CollectionWalk::Folder& folder = walk.open.back();
            if (folder.entries == std::filesystem::directory_iterator()) {
                walk.open.pop_back();
                continue;
            }
            // The type comes from the folder listing where it can, so that plain files cost no
            // stat here (the walk runs under the ranking's lock); links and folders are stat'ed.
            const std::filesystem::directory_entry entry = *folder.entries;
            std::error_code error;
            folder.entries.increment(error);
            if (error) {
                skip(folder.path, error.message());
                walk.open.pop_back();
            }
            const std::string path = entry.path().string();
            std::error_code typeError;
            if (entry.is_regular_file(typeError)) return path;
            struct stat status;
            if (stat(path.c_str(), &status) != 0) {
                skip(path, std::strerror(errno));
            } else if (S_ISDIR(status.st_mode)) {
                openFolder(walk, path, status, skip);
            } else if (S_ISREG(status.st_mode)) {
                return path;
            } else {
                skip(path, "not a regular file");
            }
            continue;
        }
        if (walk.nextRoot == walk.roots.size()) return std::nullopt;
        const std::string& root = walk.roots[walk.nextRoot++];
        struct stat status;
        if (stat(root.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            openFolder(walk, root, status, skip);
            continue;
        }
        return root;
    }
}
