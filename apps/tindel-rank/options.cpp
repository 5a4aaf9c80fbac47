/*
 * Turns the command line into a Command, or refuses it with a UsageError. parseCommand has
 * splitArguments hand each option to take, which checks that option's own value and stores it; the
 * operands come back as a list. Rules that join several options wait until the whole line has been
 * read, so the order of the options does not matter to them. The operands are divided into query
 * and collections last.
 */
#include "options.h"

#include <climits>
#include <cstddef>
#include <optional>
#include <stdexcept>

#include "cli/commandLine.h"
#include "files/collection.h"
#include "midi/noteNames.h"
#include "structures/sequenceLength.h"
#include "text/printablePath.h"

using namespace tindel::detail;

// Limits stated here, such as 1 to 16 for --channel, are enforced separately by the number calls
// in parseCommand; a change to one needs the same change in the other.
const char* const usageText =
    "usage: tindel-rank [options] QUERY COLLECTION...\n"
    "       tindel-rank [options] --queries FOLDER COLLECTION...\n"
    "       tindel-rank [options] --notes NOTES COLLECTION...\n"
    "Ranks the melodies of each COLLECTION (a file, a folder read recursively, or a database\n"
    "that tindel-collect built) by their\n"
    "distance to the melody in QUERY under any transposition. A file that starts with MThd is\n"
    "read as MIDI (its melody as midi2pitch takes it); any other file as raw pitch bytes.\n"
    "\n"
    "  --measure M       global (default): the transposition-invariant distance d_ID^t;\n"
    "                    normalized: d_ID^t / (|query| + |item|);\n"
    "                    local: the least distance of the query to a passage of the item;\n"
    "                    occurrences: the end positions within -k of the query, most first\n"
    "  -k K              the largest distance that counts for --measure occurrences\n"
    "                    (any whole number; below 0 nothing counts)\n"
    "  -n N              the best N items per query (default 10)\n"
    "  --all             every item\n"
    "  --format F        tsv (default), csv or json\n"
    "  --queries FOLDER  rank against every file of FOLDER (read recursively) in turn\n"
    "  --notes NOTES     the query typed as notes in place of QUERY: names (C4 = 60,\n"
    "                    such as \"E4 G4 A4 F#4 Bb3\") or MIDI numbers 0 to 127\n"
    "  --ext LIST        read only the files of these extensions in folders (mid,pitch);\n"
    "                    by default every file but documents (txt, md, pdf, html, json,\n"
    "                    csv, pictures and the like)\n"
    "  --matrix          with --queries: every score, as a CSV matrix of queries by items\n"
    "  --shard I/N       with --queries: only the I-th (1 to N) of N equal shares of the\n"
    "                    queries, in path order; only share 1 writes the header line, so that\n"
    "                    the outputs of shares 1 to N, concatenated, are the output of one run\n"
    "  --html FILE       also write the results to FILE as a page of HTML that draws each\n"
    "                    result's alignment to the query\n"
    "  -j N              N threads (default: every core)\n"
    "  --max-notes N     skip, with a warning, an item of more than N notes (default 16000000,\n"
    "                    less when the threads would not have room for that many)\n"
    "  --track N         MIDI: the notes of track N (from 1)\n"
    "  --channel N       MIDI: the notes of channel N (1 to 16)\n"
    "  --highest         MIDI: only the highest note of each chord\n"
    "  --progress        a progress line even when standard error is not a terminal\n"
    "  --quiet           no progress line, no warnings, no summary\n"
    "  --no-prune        score every transposition of every item (same output, slower)\n"
    "  --no-index        read every melody of a database, not only the index's candidates\n"
    "                    (same output, slower)\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 when every item was ranked, 3 when some were skipped (each with a\n"
    "warning), 2 for a bad option or query (nothing ranked).\n";

namespace {

using tindel::detail::cli::number;
using tindel::detail::cli::Option;

// Being noreturn, it lets the code after a failed test assume that the test passed: *measure and
// *k are not reached while they hold nothing.
[[noreturn]] void refuse(const std::string& why) { throw tindel::detail::cli::UsageError(why); }

// The I/N of --shard: 1 <= I <= N.
Shard shardOf(const std::string& text) {
    // The share number stands before the slash and the count after it: 2/3 gives index 2 and count
    // 3. Both start at 1, which readQueries relies on, as it subtracts 1 from the index and
    // divides by the count.
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos)
        refuse("--shard needs I/N (share I of N, from 1), not '" + printablePath(text.c_str()) + "'");
    Shard shard;
    shard.count = static_cast<std::size_t>(number("--shard", text.substr(slash + 1), 1, 1000000));
    shard.index = static_cast<std::size_t>(number("--shard", text.substr(0, slash), 1, 1000000));
    // The number calls bound each part on its own, so 3/2 gets this far and is refused here.
    if (shard.index > shard.count)
        refuse("--shard I/N needs I from 1 to N, not '" + printablePath(text.c_str()) + "'");
    return shard;
}

}  // namespace

Command parseCommand(const std::vector<std::string>& args) {
    Command command;
    // These record that an option was given, which the stored value alone cannot show: --format
    // tsv leaves the same format as no --format at all.
    bool all = false, limitGiven = false, formatGiven = false, shardGiven = false;
    // Empty until -k is given; no int could stand for that, since every one is a valid K.
    std::optional<int> k;
    // Handles one option. A branch that reads *value needs its option in the list passed to
    // splitArguments below, so a new option with a value has to be added in both places. A
    // repeated option that takes a value overwrites what it stored before.
    const auto take = [&](const Option& given) {
        const std::string& option = given.name;
        const std::optional<std::string>& value = given.value;
        if (option == "--help") {
            command.help = true;
        } else if (option == "--version") {
            command.version = true;
        } else if (option == "--measure") {
            const std::optional<tindel::Measure> measure = tindel::parseMeasure(*value);
            if (!measure)
                refuse("--measure is global, normalized, local or occurrences, not '" +
                       printablePath(value->c_str()) + "'");
            command.rank.measure = *measure;
        } else if (option == "-k") {
            // Any int, as the library and tindel take it: a negative k counts nothing.
            k = static_cast<int>(number("-k", *value, INT_MIN, INT_MAX));
        } else if (option == "-n") {
            // 0 is refused because a limit of 0 is how --all is stored below.
            command.rank.limit = static_cast<std::size_t>(number("-n", *value, 1, 1000000000));
            limitGiven = true;
        } else if (option == "--all") {
            all = true;
        } else if (option == "--format") {
            formatGiven = true;
            if (*value == "tsv") {
                command.format = Format::tsv;
            } else if (*value == "csv") {
                command.format = Format::csv;
            } else if (*value == "json") {
                command.format = Format::json;
            } else {
                refuse("--format is tsv, csv or json, not '" + printablePath(value->c_str()) + "'");
            }
        } else if (option == "--queries") {
            command.queryFolder = *value;
        } else if (option == "--shard") {
            command.shard = shardOf(*value);
            shardGiven = true;
        } else if (option == "--notes") {
            // Parsed here only to refuse bad notes before anything runs. The text itself is kept,
            // as it also names the query in the results, and readQueries parses it again.
            try {
                tindel::detail::parseNotes(*value);
            } catch (const tindel::detail::NoteError& error) {
                refuse(std::string("--notes: ") + error.what());
            }
            command.notes = *value;
        } else if (option == "--ext") {
            try {
                command.extensions = tindel::detail::parseExtensions(*value);
            } catch (const std::invalid_argument& error) {
                refuse(std::string("--ext ") + error.what());
            }
        } else if (option == "--matrix") {
            command.matrix = true;
        } else if (option == "--html") {
            // An empty page name in the Command means that no page was asked for, so an empty
            // value would otherwise be ignored without a word.
            if (value->empty()) refuse("--html needs a file name");
            command.page = *value;
        } else if (option == "-j") {
            command.rank.workers = static_cast<int>(number("-j", *value, 1, tindel::maxWorkers));
        } else if (option == "--max-notes") {
            // Stays unset without the option, in which case the limit is worked out later from the
            // number of threads and the machine's memory.
            command.maxNotes = static_cast<std::size_t>(
                number("--max-notes", *value, 1, tindel::detail::maxSequenceLength));
        } else if (option == "--track") {
            command.midi.track = static_cast<int>(number("--track", *value, 1, 65535));
        } else if (option == "--channel") {
            command.midi.channel = static_cast<int>(number("--channel", *value, 1, 16));
        } else if (option == "--highest") {
            command.midi.highest = true;
        } else if (option == "--progress") {
            command.progress = ProgressMode::always;
        } else if (option == "--quiet") {
            command.quiet = true;
        } else if (option == "--no-prune") {
            command.rank.prune = false;
        } else if (option == "--no-index") {
            command.index = false;
        } else {
            refuse("unknown option '" + printablePath(given.argument.c_str()) + "'");
        }
    };
    // The options named here take a value.
    std::vector<std::string> operands = tindel::detail::cli::splitArguments(
        args,
        {"--measure", "-k", "-n", "--format", "--queries", "-j", "--track", "--channel", "--html",
         "--max-notes", "--shard", "--notes", "--ext"},
        take);
    // Returns before the checks below, so that --help and --version work without a query or a
    // collection.
    if (command.help || command.version) return command;

    // Settled after the whole line is read, so --quiet wins over --progress in either order.
    if (command.quiet) command.progress = ProgressMode::never;
    if (all && limitGiven) refuse("-n and --all do not go together");
    if (all) command.rank.limit = 0;
    // K has a meaning for this measure only, so it is required here and refused with the others
    // instead of being ignored.
    if (command.rank.measure == tindel::Measure::occurrences) {
        if (!k) refuse("--measure occurrences needs -k");
        command.rank.k = *k;
    } else if (k) {
        refuse("-k goes with --measure occurrences only");
    }
    if (command.matrix) {
        if (command.queryFolder.empty()) refuse("--matrix goes with --queries only");
        if (all || limitGiven) refuse("--matrix holds every score; -n and --all do not apply");
        // The default format is tsv, so only a format that was asked for can conflict: plain
        // --matrix passes, --matrix --format tsv does not.
        if (formatGiven && command.format != Format::csv) refuse("--matrix is written as CSV only");
        // A matrix run produces no rankings, and the page is drawn from them.
        if (!command.page.empty())
            refuse("--html shows ranked results; it does not go with --matrix");
    }
    // Tests the flag and not the numbers, so even --shard 1/1 needs a folder of queries.
    if (shardGiven) {
        if (command.queryFolder.empty()) refuse("--shard goes with --queries only");
        if (command.format == Format::json)
            refuse("--shard does not go with --format json, whose documents do not concatenate");
    }
    if (!command.notes.empty() && !command.queryFolder.empty())
        refuse("--notes and --queries do not go together");
    // With neither a folder nor notes, the first operand is the query: the operands q a b give
    // query q and collections a and b. Otherwise all operands are collections, and one is enough.
    if (command.queryFolder.empty() && command.notes.empty()) {
        if (operands.size() < 2) refuse("needs a QUERY and at least one COLLECTION");
        command.query = operands.front();
        operands.erase(operands.begin());
    } else if (operands.empty()) {
        refuse("needs at least one COLLECTION");
    }
    command.collections = operands;
    return command;
}
