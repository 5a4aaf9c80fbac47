/*
 * Shows progress and warnings on standard error while other threads work. A counter thread finds
 * the total, a drawer thread redraws the line, and itemDone just bumps an atomic, so its callers
 * do not wait on the drawing. lock_ keeps a warning and the progress line from mixing. finish
 * joins both threads before the last clear; when the destructor calls it again, nothing is left to
 * join.
 */
#include "statusLine.h"

#include <cmath>
#include <cstdio>

#include "files/collection.h"
#include "store/schema.h"
#include "store/storedMelodies.h"

namespace {

void writeError(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

// A time as M:SS, or H:MM:SS from an hour on.
std::string clock(long long seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

StatusLine::StatusLine(bool progress, bool warnings, const std::vector<std::string>& collections,
                       const std::vector<std::string>& only)
    : warnings_(warnings), start_(std::chrono::steady_clock::now()) {
    // Without progress no thread starts and drawn_ stays false, so finish and clear have nothing
    // to do.
    if (!progress) return;
    counter_ = std::thread(&StatusLine::count, this, collections, only);
    drawer_ = std::thread(&StatusLine::draw, this);
}

StatusLine::~StatusLine() {
    finish();
}

void StatusLine::warn(const std::string& line) {
    if (!warnings_) return;
    const std::lock_guard<std::mutex> hold(lock_);
    clear();
    writeError(line + "\n");
}

void StatusLine::itemDone() {
    done_.fetch_add(1, std::memory_order_relaxed);
}

void StatusLine::finish() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        // Set under lock_ so that it cannot fall between the drawer's test of stop_ and its wait,
        // where the wake-up would be lost. The joins come after the lock is released, as the
        // drawer needs it to leave its wait.
        stop_ = true;
    }
    wake_.notify_all();
    if (counter_.joinable()) counter_.join();
    if (drawer_.joinable()) drawer_.join();
    const std::lock_guard<std::mutex> hold(lock_);
    clear();
}

void StatusLine::count(std::vector<std::string> collections, std::vector<std::string> only) {
    tindel::detail::CollectionWalk walk;
    walk.only = std::move(only);
    std::size_t files = 0;
    // A database counts its melodies and skipped items.
    for (std::string& collection : collections) {
        if (tindel::detail::probeFile(collection).kind != tindel::detail::FileKind::collection) {
            walk.roots.push_back(std::move(collection));
            continue;
        }
        try {
            tindel::detail::Database database = tindel::detail::openForReading(collection);
            const tindel::detail::StoredCounts counts = tindel::detail::countStored(database);
            files += counts.melodies + counts.skipped;
        } catch (const std::exception&) {
        }
    }
    const tindel::detail::SkipEntry ignore = [](const std::string&, const std::string&) {};
    while (!stop_ && tindel::detail::nextFile(walk, ignore)) ++files;
    total_ = files;
    // A walk cut short leaves counted_ false, so a partial total is not shown as the whole.
    counted_ = !stop_;
}

void StatusLine::draw() {
    // wait_for gives up the lock between drawings, which is when warn gets its turn.
    std::unique_lock<std::mutex> hold(lock_);
    // Drawn at once, then every tenth of a second until stopped.
    for (bool first = true; first || !wake_.wait_for(hold, std::chrono::milliseconds(100),
                                                     [this] { return stop_.load(); });
         first = false) {
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const std::size_t done = done_;
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        char line[160];
        const std::size_t total = total_;
        // With 200 of 1000 items done in 50 s the rate is 4 and the time left 800 / 4 = 200 s,
        // shown as 3:20. No time is given when the rate is 0 or done exceeds the total, where the
        // unsigned difference would wrap around.
        if (!counted_)
            std::snprintf(line, sizeof line, "\r\x1b[K%zu items, %.0f items/s", done, rate);
        else if (rate > 0 && total >= done)
            std::snprintf(
                line, sizeof line, "\r\x1b[K%zu/%zu items, %.0f items/s, %s left", done, total,
                rate,
                clock(static_cast<long long>(std::ceil(static_cast<double>(total - done) / rate)))
                    .c_str());
        else
            std::snprintf(line, sizeof line, "\r\x1b[K%zu/%zu items", done, total);
        writeError(line);
        drawn_ = true;
    }
}

void StatusLine::clear() {
    // Keeps escape codes out of standard error when no line is showing.
    if (!drawn_) return;
    writeError("\r\x1b[K");
    drawn_ = false;
}
