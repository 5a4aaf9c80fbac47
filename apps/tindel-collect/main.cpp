// tindel-collect: builds or updates a collection of melodies in one SQLite database from files
// and folders, read as tindel-rank reads them, for tindel-rank and the Python module to query.
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli/commandLine.h"
#include "store/collectionBuild.h"
#include "statusLine.h"
#include "store/schema.h"
#include "text/printablePath.h"

using tindel::detail::cli::number;
using tindel::detail::cli::Option;
using tindel::detail::cli::writeOutput;
using tindel::detail::printablePath;

namespace {

const char* const usageText =
    "usage: tindel-collect [options] DB [PATH...]\n"
    "       tindel-collect --info DB\n"
    "Builds the collection DB (an SQLite database) from the melodies of each PATH (a file, or a\n"
    "folder read recursively), read as tindel-rank reads them: a file that starts with MThd as\n"
    "MIDI, any other as raw pitch bytes. Run again, it reads only the files added or changed and\n"
    "removes the ones gone; without PATH, it updates from the paths it was built from. tindel-rank\n"
    "takes DB as a COLLECTION.\n"
    "\n"
    "  --info            the counts and settings of DB\n"
    "  --track N         MIDI: the notes of track N (from 1)\n"
    "  --channel N       MIDI: the notes of channel N (1 to 16)\n"
    "  --highest         MIDI: only the highest note of each chord\n"
    "                    (without any of these three, an update keeps the DB's MIDI choice)\n"
    "  -j N              N threads reading files (default: every core)\n"
    "  --progress        a progress line even when standard error is not a terminal\n"
    "  --quiet           no progress line, no warnings\n"
    "  --help            this text\n"
    "  --version         the version\n"
    "\n"
    "Exit status: 0 when every item was stored, 3 when some were skipped (each with a warning),\n"
    "2 for a bad option or a DB that cannot be written or is not a tindel database.\n";

// Throws out of parseCommand, so a refused command line never yields a half-filled Command for
// run.
[[noreturn]] void refuse(const std::string& why) { throw tindel::detail::cli::UsageError(why); }

// terminal leaves the decision to run, which asks whether standard error is a terminal; the other
// two settle it beforehand.
enum class Progress { terminal, always, never };

struct Command {
    bool help = false, version = false, info = false, quiet = false;
    Progress progress = Progress::terminal;
    tindel::detail::BuildRequest build;
};

Command parseCommand(const std::vector<std::string>& args) {
    Command command;
    // Stays empty unless a MIDI option is given, so the build can tell "no choice given", where an
    // update keeps the choice of the DB, from a choice made now.
    std::optional<tindel::detail::MidiChoice> midi;
    const auto take = [&](const Option& given) {
        const std::string& option = given.name;
        const std::optional<std::string>& value = given.value;
        if (option == "--help") {
            command.help = true;
        } else if (option == "--version") {
            command.version = true;
        } else if (option == "--info") {
            command.info = true;
        } else if (option == "--track") {
            // Whichever of the three MIDI options comes first creates the choice and the others
            // add to it, so --track 2 --highest ends as one choice with both set.
            if (!midi) midi.emplace();
            // Dereferencing value relies on the option being in the list handed to splitArguments
            // below; a new option that takes a value has to be added there too.
            midi->track = static_cast<int>(number("--track", *value, 1, 65535));
        } else if (option == "--channel") {
            if (!midi) midi.emplace();
            midi->channel = static_cast<int>(number("--channel", *value, 1, 16));
        } else if (option == "--highest") {
            if (!midi) midi.emplace();
            midi->highest = true;
        } else if (option == "-j") {
            command.build.workers = static_cast<int>(number("-j", *value, 1, 1024));
        } else if (option == "--progress") {
            command.progress = Progress::always;
        } else if (option == "--quiet") {
            command.quiet = true;
        } else {
            refuse("unknown option '" + printablePath(given.argument.c_str()) + "'");
        }
    };
    // The options named here take a value.
    const std::vector<std::string> operands =
        tindel::detail::cli::splitArguments(args, {"--track", "--channel", "-j"}, take);
    // Returns before the operand checks, so --help and --version work without a DB.
    if (command.help || command.version) return command;
    // Applied once all options are read, so --quiet wins over --progress in whichever order they
    // come.
    if (command.quiet) command.progress = Progress::never;
    if (operands.empty()) refuse("needs a DB");
    command.build.database = operands.front();
    command.build.roots.assign(operands.begin() + 1, operands.end());
    command.build.midi = midi;
    // A MIDI option is refused here as well as a PATH, since --info only reports what the DB
    // already holds.
    if (command.info && (operands.size() > 1 || midi))
        refuse("--info takes the DB alone");
    return command;
}

// Returns the exit status: 2 when the output cannot be written, 3 when the build skipped items,
// otherwise 0.
int run(const Command& command) {
    if (command.info) return writeOutput(tindel::detail::collectionInfo(command.build.database)) ? 0 : 2;
    const bool progress = command.progress == Progress::always ||
                          (command.progress == Progress::terminal && isatty(STDERR_FILENO));
    // The roots to count for the progress line: those given, or those the DB was built from.
    std::vector<std::string> roots = command.build.roots;
    // The stored roots serve only the count of the progress line, so they are not read without
    // one. The probe comes first because a DB still to be created has no settings to read.
    // command.build.roots stays empty, which tells buildCollection that no PATH was given.
    if (roots.empty() && progress &&
        tindel::detail::probeFile(command.build.database).kind ==
            tindel::detail::FileKind::collection) {
        // This handle goes out of scope at the end of the block, before the build starts on the
        // same database.
        tindel::detail::Database database = tindel::detail::openForReading(command.build.database);
        roots = tindel::detail::readSettings(database).roots;
    }
    // --quiet silences the warnings but not their effect: skipped items still lead to exit status
    // 3 below.
    StatusLine status(progress, !command.quiet, roots, {});
    tindel::detail::BuildCallbacks callbacks;
    // Both callbacks write through status, the object that also draws the progress line, and
    // capture it by reference, so it has to outlive buildCollection.
    callbacks.warn = [&](const std::string& path, const std::string& reason) {
        status.warn("tindel-collect: skipping '" + printablePath(path.c_str()) + "': " + reason);
    };
    callbacks.notice = [&](const std::string& path, const std::string& line) {
        status.warn("tindel-collect: '" + printablePath(path.c_str()) + "': " + line);
    };
    callbacks.done = [&] { status.itemDone(); };
    const tindel::detail::BuildCounts counts =
        tindel::detail::buildCollection(command.build, callbacks);
    // The progress display ends before the summary is written, so the two do not mix on a
    // terminal.
    status.finish();
    // A failed write takes precedence over skipped items: the status is then 2, even if it would
    // have been 3.
    if (!writeOutput(tindel::detail::summaryLine(counts) + "\n")) return 2;
    return counts.skipped > 0 ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    return tindel::detail::cli::runProgram({"tindel-collect", usageText, TINDEL_VERSION}, argc,
                                           argv, parseCommand, run);
}
