// tindel-rank: ranks the melodies of collections against a query melody (or each melody of a
// folder of queries) by a transposition-invariant measure, on every core.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "cli/commandLine.h"
#include "files/collection.h"
#include "files/melodyFile.h"
#include "midi/noteNames.h"
#include "mixedSource.h"
#include "options.h"
#include "output.h"
#include "files/replacingFile.h"
#include "render/resultsPage.h"
#include "statusLine.h"
#include "store/schema.h"
#include "store/storedMelodies.h"
#include "text/printablePath.h"

using tindel::detail::printablePath;

namespace {

using tindel::detail::cli::writeOutput;
using tindel::detail::CollectionWalk;
using tindel::detail::MelodyError;
using tindel::detail::MelodyLimits;
using tindel::detail::nextFile;
using tindel::detail::readMelodyFile;
using tindel::detail::ReplaceError;
using tindel::detail::SkipEntry;
using PageFile = tindel::detail::ReplacingFile;

// The page of --html that cannot be written: what() is the whole message line.
struct PageError : std::runtime_error {
    PageError(const std::string& path, const ReplaceError& error)
        : std::runtime_error("cannot write the page '" + printablePath(path.c_str()) +
                             "': " + error.what()) {}
};

// The page file of path, opened at once so that a page that cannot be written stops the run.
std::unique_ptr<PageFile> openPage(const std::string& path) {
    if (path.empty()) return nullptr;
    try {
        return std::make_unique<PageFile>(path);
    } catch (const ReplaceError& error) {
        throw PageError(path, error);
    }
}

// A query that cannot be read: what() is the whole message line.
struct QueryError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Query {
    std::string path;  // the file, or the text of --notes
    std::vector<std::uint8_t> melody;
    bool typed = false;  // given with --notes
};

// How the queries and the items of command are read: its --max-notes, or the default for its
// threads on this machine; the queries may wait for their writers.
MelodyLimits itemLimits(const Command& command) {
    MelodyLimits limits;
    limits.maxNotes = command.maxNotes ? *command.maxNotes
                                       : tindel::detail::defaultMaxNotes(
                                             tindel::workerCount(command.rank.workers),
                                             tindel::detail::machineMemory());
    return limits;
}

Query readQuery(const std::string& path, const Command& command) {
    MelodyLimits limits = itemLimits(command);
    limits.wait = true;
    try {
        return {path, readMelodyFile(path, command.midi, limits).melody};
    } catch (const MelodyError& error) {
        throw QueryError("cannot read the query '" + printablePath(path.c_str()) +
                         "': " + error.what());
    }
}

// The queries of the command: its --notes, its QUERY, or every file of its --queries folder
// ordered by path.
std::vector<Query> readQueries(const Command& command) {
    if (!command.notes.empty())
        return {{command.notes, tindel::detail::parseNotes(command.notes), true}};
    if (command.queryFolder.empty()) return {readQuery(command.query, command)};
    CollectionWalk walk;
    walk.roots = {command.queryFolder};
    const SkipEntry refuse = [](const std::string& path, const std::string& reason) {
        throw QueryError("cannot read the query '" + printablePath(path.c_str()) + "': " + reason);
    };
    std::vector<std::string> paths;
    while (std::optional<std::string> path = nextFile(walk, refuse)) paths.push_back(*path);
    if (paths.empty())
        throw QueryError("no query files in '" + printablePath(command.queryFolder.c_str()) + "'");
    std::sort(paths.begin(), paths.end());
    // Share I of N: the paths from ceil((I-1)Q/N) to ceil(IQ/N), so that share 1, which writes
    // the header, holds a query whenever there is one.
    const std::size_t count = paths.size(), shares = command.shard.count;
    const std::size_t first = ((command.shard.index - 1) * count + shares - 1) / shares;
    const std::size_t end = (command.shard.index * count + shares - 1) / shares;
    std::vector<Query> queries;
    for (std::size_t p = first; p < end; ++p) queries.push_back(readQuery(paths[p], command));
    return queries;
}

// Stops the run when path is the file that the page would replace: an input is never
// overwritten.
void refuseIfPage(const PageFile* page, const std::string& path, const char* what) {
    if (page != nullptr && page->replaces(path))
        throw QueryError("will not write the page over the " + std::string(what) + " '" +
                         printablePath(path.c_str()) + "'");
}

// The melody of a ranked item: from the first of databases that stores it, else from its file.
std::vector<std::uint8_t> rankedMelody(const std::string& path,
                                       const std::vector<std::string>& databases,
                                       const tindel::detail::MidiChoice& choice,
                                       const MelodyLimits& limits) {
    for (const std::string& file : databases) {
        tindel::detail::Database database = tindel::detail::openForReading(file);
        if (const std::optional<std::int64_t> id = tindel::detail::melodyIdByPath(database, path))
            if (auto melody = tindel::detail::melodyById(database, *id)) return melody->notes;
    }
    return readMelodyFile(path, choice, limits).melody;
}

// Writes the page of the rankings into page and puts it in place; false after the error line.
bool writePage(PageFile& page, const Command& command, const std::vector<Query>& queries,
               const std::vector<std::vector<tindel::Ranked>>& ranked,
               const std::vector<std::string>& databases) {
    std::vector<tindel::detail::PageQuery> sections;
    for (std::size_t q = 0; q < queries.size(); ++q)
        sections.push_back({queries[q].path, queries[q].melody, ranked[q]});
    try {
        tindel::detail::writeResultsPage(
            sections, command.rank,
            [&](const std::string& path) {
                return rankedMelody(path, databases, command.midi, itemLimits(command));
            },
            [&](std::string_view text) { page.write(text); });
        page.commit();
    } catch (const ReplaceError& error) {
        std::fprintf(stderr, "tindel-rank: %s\n", PageError(command.page, error).what());
        return false;
    }
    return true;
}

// Stops the run when a collection given does not exist: a mistyped name is no skipped item.
void requireCollections(const Command& command) {
    for (const std::string& collection : command.collections) {
        struct stat status;
        if (stat(collection.c_str(), &status) != 0)
            throw QueryError("cannot read the collection '" + printablePath(collection.c_str()) +
                             "': " + std::strerror(errno));
    }
}

int run(const Command& command) {
    const std::vector<Query> queries = readQueries(command);
    requireCollections(command);
    // A share without queries (more shares than queries) has nothing to rank or write.
    if (queries.empty()) return 0;
    const bool header = command.shard.index == 1;
    const MelodyLimits limits = itemLimits(command);
    // Opened before the ranking, so that a page that cannot be written stops the run at once.
    const std::unique_ptr<PageFile> page = openPage(command.page);
    for (const Query& query : queries)
        if (!query.typed) refuseIfPage(page.get(), query.path, "query");
    // The collections that are databases, recognised by their headers.
    std::vector<bool> isDatabase;
    std::vector<std::string> databases;
    for (const std::string& collection : command.collections) {
        isDatabase.push_back(tindel::detail::probeFile(collection).kind ==
                             tindel::detail::FileKind::collection);
        if (!isDatabase.back()) continue;
        refuseIfPage(page.get(), collection, "collection");
        databases.push_back(collection);
    }
    std::vector<tindel::Sequence> melodies;
    std::size_t longestQuery = 0;
    for (const Query& query : queries) {
        melodies.emplace_back(query.melody);
        longestQuery = std::max(longestQuery, query.melody.size());
    }

    const bool progress = command.progress == ProgressMode::always ||
                          (command.progress == ProgressMode::terminal && isatty(STDERR_FILENO));
    StatusLine status(progress, !command.quiet, command.collections, command.extensions);
    std::atomic<std::size_t> skipped{0}, scored{0};
    const auto skip = [&](const std::string& path, const std::string& reason) {
        status.warn("tindel-rank: skipping '" + printablePath(path.c_str()) + "': " + reason);
        ++skipped;
    };

    CollectionWalk walk;
    walk.roots = command.collections;
    walk.only = command.extensions;
    tindel::detail::ItemStream items;
    items.next = [&] { return nextFile(walk, skip); };
    items.load = [&](const std::string& path, std::vector<std::uint8_t>& melody) {
        refuseIfPage(page.get(), path, "item");
        // The page's own temporary file, when the page goes into a collection: no item.
        if (page && page->isTemporary(path)) return false;
        try {
            tindel::detail::MelodyFile file = readMelodyFile(path, command.midi, limits);
            melody = std::move(file.melody);
            if (!file.warning.empty())
                status.warn("tindel-rank: '" + printablePath(path.c_str()) + "': " + file.warning);
        } catch (const MelodyError& error) {
            skip(path, error.what());
            return false;
        } catch (const std::bad_alloc&) {
            // One item too large for what is left; the others may still fit.
            skip(path, "out of memory");
            return false;
        }
        // Distances count up to |query| + |item| in 32 bits.
        if (melody.size() > static_cast<std::size_t>(INT_MAX) - longestQuery) {
            skip(path, "too long to compare with the query");
            return false;
        }
        ++scored;
        return true;
    };
    items.done = [&] { status.itemDone(); };

    // With databases among the collections, every worker reads them in ranges of rows.
    std::unique_ptr<MixedSource> mixed;
    if (!databases.empty()) {
        MixedSource::Handlers handlers;
        handlers.load = items.load;
        // Stored melodies count as scored from the start (an index passes over most unread).
        handlers.accept = [&](const std::string& name, const std::vector<std::uint8_t>& melody) {
            if (melody.size() <= static_cast<std::size_t>(INT_MAX) - longestQuery) return true;
            --scored;
            skip(name, "too long to compare with the query");
            return false;
        };
        handlers.skip = skip;
        handlers.passed = [&](std::size_t count) {
            for (std::size_t i = 0; i < count; ++i) status.itemDone();
        };
        handlers.done = items.done;
        mixed = std::make_unique<MixedSource>(command.collections, isDatabase, command.extensions,
                                              melodies,
                                              command.rank, command.index, handlers);
        scored += mixed->storedMelodies();
    }

    std::string text;
    std::vector<std::vector<tindel::Ranked>> ranked;
    if (command.matrix) {
        std::vector<std::string> paths;
        for (const Query& query : queries) paths.push_back(query.path);
        text = formatMatrix(
            paths,
            mixed ? tindel::detail::scoreSource(melodies, mixed->source(), command.rank)
                  : tindel::detail::scoreStream(melodies, items, command.rank),
            command.rank.measure, header);
    } else {
        ranked = mixed ? tindel::detail::rankSource(melodies, mixed->source(), command.rank)
                       : tindel::detail::rankStream(melodies, items, command.rank);
        std::vector<QueryRanking> rankings;
        for (std::size_t q = 0; q < queries.size(); ++q)
            rankings.push_back({queries[q].path, queries[q].melody.size(), ranked[q]});
        text = formatRankings(rankings, command.rank, command.format, {scored, skipped},
                              header);
    }
    status.finish();
    const std::size_t leftOut = mixed ? mixed->leftOut() : walk.leftOut;
    if (leftOut > 0 && !command.quiet) {
        if (command.extensions.empty())
            std::fprintf(stderr,
                         "tindel-rank: left out %zu %s (.txt, .md, .pdf, .html, .json, .csv and "
                         "the like; --ext LIST reads only the extensions of LIST)\n",
                         leftOut, leftOut == 1 ? "document" : "documents");
        else
            std::fprintf(stderr,
                         "tindel-rank: left out %zu %s of extensions that --ext does not list\n",
                         leftOut, leftOut == 1 ? "file" : "files");
    }

    // The output first: a page that cannot be written does not cost the table.
    bool written = writeOutput(text);
    if (!written)
        std::fprintf(stderr, "tindel-rank: cannot write the output: %s\n", std::strerror(errno));
    if (page && !writePage(*page, command, queries, ranked, databases)) written = false;
    if (!written) return 2;
    if (skipped == 0) return 0;
    if (!command.quiet)
        std::fprintf(stderr, "tindel-rank: skipped %zu of %zu items\n", skipped.load(),
                     skipped + scored);
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    return tindel::detail::cli::runProgram({"tindel-rank", usageText, TINDEL_VERSION}, argc, argv,
                                           parseCommand, run);
}
