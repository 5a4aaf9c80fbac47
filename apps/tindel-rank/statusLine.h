// Standard error of a run: warnings, and a progress line redrawn in place.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// While it lives, and when progress is wanted, a progress line on standard error ("N/TOTAL
// items, R items/s, M:SS left"; only "N items, R items/s" until a second walk has counted the
// collections, keeping the files that the extensions `only` keep) redrawn at most ten times a
// second. Warnings go out whole, on lines of their own, the progress line cleared first. Its
// methods may be called from several threads.
class StatusLine {
public:
    StatusLine(bool progress, bool warnings, const std::vector<std::string>& collections,
               const std::vector<std::string>& only);
    ~StatusLine();
    StatusLine(const StatusLine&) = delete;
    StatusLine& operator=(const StatusLine&) = delete;

    // Writes line and a line feed (when warnings are wanted).
    void warn(const std::string& line);
    // Counts one more item done.
    void itemDone();
    // Stops the progress line and clears it; the destructor does the same.
    void finish();

private:
    void count(std::vector<std::string> collections, std::vector<std::string> only);
    void draw();
    void clear();  // under lock_

    const bool warnings_;
    const std::chrono::steady_clock::time_point start_;
    std::atomic<std::size_t> done_{0};
    std::atomic<std::size_t> total_{0};
    std::atomic<bool> counted_{false};
    std::atomic<bool> stop_{false};
    std::mutex lock_;  // standard error and drawn_
    std::condition_variable wake_;
    bool drawn_ = false;
    std::thread counter_, drawer_;
};
