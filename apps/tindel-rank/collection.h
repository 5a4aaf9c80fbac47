// The files of the collections, folders read recursively, one at a time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A walk in progress: the collections given, and the folders open on the way down.
struct CollectionWalk {
    struct Folder {
        std::string path;
        std::filesystem::directory_iterator entries;
        dev_t device;
        ino_t inode;
    };
    std::vector<std::string> roots;
    std::size_t nextRoot = 0;
    std::vector<Folder> open;  // outermost first
};

// Called with a path that the walk passes over and the reason, in one line.
using SkipEntry = std::function<void(const std::string& path, const std::string& reason)>;

// The path of the next file: each root that is not a folder as it is given (whether it exists
// or not, so that reading it says what is wrong), and every regular file inside each root that
// is a folder, links followed, in the order the folders list them. A folder that cannot be read,
// a link back into a folder being walked, and an entry that is neither a file nor a folder go
// to skip instead. Nothing at the end of the walk. Holds only the folders open on the way down.
std::optional<std::string> nextFile(CollectionWalk& walk, const SkipEntry& skip);
