// A walk of the collections that several threads share: each thread takes the next few files
// and lists folders itself, so that no thread waits while another lists. It finds the files
// that nextFile finds, named the same way, in an order of its own.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include <sys/stat.h>
#include <vector>

#include "files/collection.h"

namespace tindel::detail {

// A file that the walk hands out, with its status (links followed) when the walk could read
// it: from the folder it lists, which costs less than a stat of the whole path.
struct WalkedFile {
    std::string path;
    bool stated = false;
    struct stat status {};
};

class SharedWalk {
public:
    // The walk of roots, keeping inside folders the files that keepsFile keeps under only.
    SharedWalk(std::vector<std::string> roots, std::vector<std::string> only);
    ~SharedWalk();
    SharedWalk(const SharedWalk&) = delete;
    SharedWalk& operator=(const SharedWalk&) = delete;

    // Replaces files with up to count of the next files (each root that is not a folder as
    // given, the regular files inside folders, links followed); false once every file has
    // been handed out and files is empty. Passes what nextFile passes over to skip, with the
    // same reasons. Waits while other threads list folders that may hold more. Called from
    // several threads at once; throws what skip throws, and std::bad_alloc.
    bool take(std::vector<WalkedFile>& files, std::size_t count, const SkipEntry& skip);

    // Ends the walk: every take, waiting or to come, returns false.
    void stop();

    // The files inside folders that keepsFile left out.
    std::size_t leftOut() const { return leftOut_; }

private:
    struct Folder;
    // Lists a folder taken from the stack, adding files until there are count; puts the folder
    // back when it has more, with the folders found inside.
    void list(std::unique_ptr<Folder> folder, std::vector<WalkedFile>& files, std::size_t count,
              const SkipEntry& skip);

    std::vector<std::string> roots_;
    std::vector<std::string> only_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::size_t nextRoot_ = 0;
    std::vector<std::unique_ptr<Folder>> folders_;  // to list, the last found first
    unsigned listing_ = 0;                          // threads listing a folder
    bool stopped_ = false;
    std::atomic<std::size_t> leftOut_{0};
};

}  // namespace tindel::detail
