#include "files/collection.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace tindel::detail {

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

// Lower-case ASCII, as extensions are compared.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string extensionOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return "";
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = lower(c);
    return extension;
}

bool isDocumentExtension(std::string_view extension) {
    // Text, office and web documents, data tables, notation as text, pictures and archives:
    // files that sit beside melodies in a collection but hold none.
    for (const char* document :
         {"txt", "text", "md", "markdown", "rst", "org", "pdf", "ps", "eps", "html", "htm",
          "xhtml", "xml", "json", "yaml", "yml", "toml", "ini", "cfg", "csv", "tsv", "tex",
          "bib", "log", "doc", "docx", "odt", "rtf", "xls", "xlsx", "ods", "abc", "ly",
          "musicxml", "mxl", "png", "jpg", "jpeg", "gif", "svg", "webp", "tif", "tiff", "zip",
          "gz", "tar", "py", "sh"})
        if (extension == document) return true;
    return false;
}

std::vector<std::string> parseExtensions(std::string_view list) {
    std::vector<std::string> extensions;
    std::string current;
    for (std::size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : ',';
        if (c == ',' || c == ' ' || c == '\t') {
            if (!current.empty()) extensions.push_back(current);
            current.clear();
        } else if (c != '.' || !current.empty()) {
            current += lower(c);
        }
    }
    if (extensions.empty())
        throw std::invalid_argument("needs extensions such as mid,pitch");
    return extensions;
}

bool keepsFile(const std::vector<std::string>& only, std::string_view path) {
    const std::string extension = extensionOf(path);
    if (only.empty()) return !isDocumentExtension(extension);
    for (const std::string& kept : only)
        if (kept == extension) return true;
    return false;
}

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
            bool regular = entry.is_regular_file(typeError);
            struct stat status;
            if (!regular && stat(path.c_str(), &status) != 0) {
                skip(path, std::strerror(errno));
            } else if (!regular && S_ISDIR(status.st_mode)) {
                openFolder(walk, path, status, skip);
            } else if (regular || S_ISREG(status.st_mode)) {
                if (keepsFile(walk.only, path)) return path;
                ++walk.leftOut;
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

}  // namespace tindel::detail
