// Building and updating a collection's database from files and folders, read as tindel-rank
// reads them. Used by tindel-collect and the Python module's collect.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "midi/midiMelody.h"

namespace tindel::detail {

// What to build: the database, the files and folders (none: those it was built from), the
// MIDI choice (nothing: the one it was built with; a new one rereads the MIDI files) and the
// number of threads reading files (0: every core).
struct BuildRequest {
    std::string database;
    std::vector<std::string> roots;
    std::optional<MidiChoice> midi;
    int workers = 0;
};

// What a build did: melodies added, updated (changed files, and MIDI files reread under a new
// choice), removed (files gone), unchanged (not read again) and items skipped (with warnings).
struct BuildCounts {
    std::size_t added = 0;
    std::size_t updated = 0;
    std::size_t removed = 0;
    std::size_t unchanged = 0;
    std::size_t skipped = 0;
};

// Called from several threads: warn with each item skipped and why; notice with what is wrong
// with a file whose melody is stored all the same; done after each item.
struct BuildCallbacks {
    std::function<void(const std::string& path, const std::string& reason)> warn;
    std::function<void(const std::string& path, const std::string& line)> notice;
    std::function<void()> done;
};

// Builds or updates the database of request. Reads only the files that are new or changed
// (size or modification time) and the ones skipped before; writes in transactions of a few
// thousand items, so that a run stopped at any point leaves every batch so far, and the next
// run goes on from there; removes the melodies whose files are gone once the walk is over.
// Throws CollectionError (one line) when the database cannot be opened or written.
BuildCounts buildCollection(const BuildRequest& request, const BuildCallbacks& callbacks);

// "N added, N updated, N removed, N unchanged, N skipped".
std::string summaryLine(const BuildCounts& counts);

// The lines of --info: the counts and the settings of the collection at path. Throws
// CollectionError.
std::string collectionInfo(const std::string& path);

}  // namespace tindel::detail
