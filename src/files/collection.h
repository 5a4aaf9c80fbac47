// The files of the collections, folders read recursively, one at a time, and which of the files
// found in folders are melodies.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tindel::detail {

// The extension of the file name at the end of path: what follows its last dot, in lower case
// ("mid" for "tunes/A.MID"); empty when the name has no dot or starts with its only one.
std::string extensionOf(std::string_view path);

// Whether an extension (lower case, no dot) marks a document or a picture rather than a
// melody: txt, md, pdf, html, json, csv and the like.
bool isDocumentExtension(std::string_view extension);

// The extensions that the walk keeps inside folders, from a list such as "mid,pitch" or
// ".MID, .pitch" (commas or blanks between, dots and case ignored). Throws
// std::invalid_argument naming what is wrong when the list holds no extension.
std::vector<std::string> parseExtensions(std::string_view list);

// Whether the walk keeps a file found inside a folder: with only empty, every file whose
// extension is not a document's; else the files whose extension is one of only.
bool keepsFile(const std::vector<std::string>& only, std::string_view path);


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
    std::vector<std::string> only;  // the extensions to keep in folders (keepsFile)
    std::size_t leftOut = 0;        // files inside folders that keepsFile left out
};

// Called with a path that the walk passes over and the reason, in one line.
using SkipEntry = std::function<void(const std::string& path, const std::string& reason)>;

// The path of the next file: each root that is not a folder as it is given (whether it exists
// or not, so that reading it says what is wrong), and every regular file inside each root that
// is a folder, links followed, in the order the folders list them, that keepsFile keeps under
// walk.only (each one it leaves out counted in walk.leftOut). A folder that cannot be read,
// a link back into a folder being walked, and an entry that is neither a file nor a folder go
// to skip instead. Nothing at the end of the walk. Holds only the folders open on the way down.
std::optional<std::string> nextFile(CollectionWalk& walk, const SkipEntry& skip);

}  // namespace tindel::detail
