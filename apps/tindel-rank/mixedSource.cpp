/*
 * Feeds the workers of a ranking from several collections in the order given. The constructor
 * splits the collections into segments, each one database or one run of files and folders, and
 * fetch takes a worker through them, moving on when a segment has nothing more. Workers share the
 * segments and the index counter, but each keeps its own position.
 */
#include "mixedSource.h"

#include <mutex>
#include <optional>

struct MixedSource::Segment {
    // A database, or a run of files and folders walked as one.
    std::unique_ptr<tindel::detail::CollectionSource> database;
    tindel::detail::CollectionWalk walk;
    std::mutex lock;
    bool ended = false;
};

MixedSource::MixedSource(const std::vector<std::string>& roots,
                         const std::vector<bool>& isDatabase,
                         const std::vector<std::string>& only,
                         std::span<const tindel::Sequence> queries,
                         const tindel::RankOptions& options, bool useIndex, Handlers handlers)
    : handlers_(std::move(handlers)), positions_(tindel::workerCount(options.workers), 0) {
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (isDatabase[i]) {
            auto segment = std::make_unique<Segment>();
            segment->database = std::make_unique<tindel::detail::CollectionSource>(
                roots[i], queries, options, useIndex, indices_, handlers_.skip,
                handlers_.passed);
            segments_.push_back(std::move(segment));
            continue;
        }
        // Neighbouring files and folders share a segment: with a, b, db, c, where only db is a
        // database, the segments are a and b, then db, then c.
        if (segments_.empty() || segments_.back()->database) {
            segments_.push_back(std::make_unique<Segment>());
            segments_.back()->walk.only = only;
        }
        segments_.back()->walk.roots.push_back(roots[i]);
    }
    source_.fetch = [this](unsigned worker, const tindel::detail::CurrentBar& bar,
                           tindel::detail::SourceItem& item) { return fetch(worker, bar, item); };
    source_.done = handlers_.done;
}

// Defined here because the header only declares Segment, and deleting the segments needs its full
// type.
MixedSource::~MixedSource() = default;

bool MixedSource::fetch(unsigned worker, const tindel::detail::CurrentBar& bar,
                        tindel::detail::SourceItem& item) {
    std::size_t& position = positions_.at(worker);
    while (position < segments_.size()) {
        Segment& segment = *segments_[position];
        if (segment.database) {
            // A refused melody never reaches the caller, so it is reported done here and the next
            // one is tried.
            while (segment.database->fetch(worker, bar, item)) {
                if (handlers_.accept(item.name, item.melody)) return true;
                if (handlers_.done) handlers_.done();
            }
            ++position;
            continue;
        }
        std::optional<std::string> path;
        {
            const std::lock_guard<std::mutex> hold(segment.lock);
            if (!segment.ended) {
                // The index is taken under the same lock as the path, so within a walk indices
                // rise in the order of the files. Once ended is set, workers that arrive later do
                // not call nextFile again.
                path = tindel::detail::nextFile(segment.walk, handlers_.skip);
                segment.ended = !path;
                if (path) item.index = indices_++;
            }
        }
        if (!path) {
            ++position;
            continue;
        }
        // The lock is released by now, so workers can load different files at the same time.
        item.melody.clear();
        if (handlers_.load(*path, item.melody)) {
            item.name = std::move(*path);
            return true;
        }
        if (handlers_.done) handlers_.done();
    }
    return false;
}

std::size_t MixedSource::storedMelodies() const {
    std::size_t melodies = 0;
    for (const std::unique_ptr<Segment>& segment : segments_)
        if (segment->database) melodies += segment->database->counts().melodies;
    return melodies;
}

// Reads the walks without taking their locks, so call it once the workers have finished.
std::size_t MixedSource::leftOut() const {
    std::size_t files = 0;
    for (const std::unique_ptr<Segment>& segment : segments_) files += segment->walk.leftOut;
    return files;
}
