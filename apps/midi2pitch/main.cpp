// midi2pitch: writes the melody of a Standard MIDI File as pitch bytes, one byte per note, or
// lists the file's tracks and channels.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "files/replacingFile.h"
#include "midi/midiMelody.h"
#include "text/printablePath.h"
#include "readMidiFile.h"

using tindel::detail::printablePath;

namespace {

using tindel::detail::ReplaceError;
using tindel::detail::ReplacingFile;

const char* const usage =
    "usage: midi2pitch [--track N] [--channel N] [--highest] input.mid [output]"
    " | midi2pitch --list input.mid\n";

// What --help prints: the usage line, then each option.
const char* const help =
    "Writes the melody of a Standard MIDI File as pitch bytes (one MIDI note number per note)\n"
    "to output, or to standard output when it is - or left out (never to a terminal).\n"
    "  --track N    the notes of track N (from 1) instead of the first track with notes\n"
    "  --channel N  only the notes of channel N (1 to 16), from every track unless --track\n"
    "  --highest    only the highest note of each chord\n"
    "  --list       the tracks and channels that hold notes, as a table, instead\n"
    "  --help       this text\n"
    "  --version    the version\n";

int usageError() {
    std::fputs(usage, stderr);
    return 2;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "midi2pitch: %s\n", why.c_str());
    return 2;
}

// A path in single quotes, escaped so that a message naming it stays on one line.
std::string quoted(const std::string& path) { return "'" + printablePath(path.c_str()) + "'"; }

// A whole decimal number from low to high, or 0 when text is anything else.
int numberIn(const char* text, int low, int high) {
    long value = 0;
    if (*text == '\0') return 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') return 0;
        value = value * 10 + (*c - '0');
        if (value > high) return 0;
    }
    return value < low ? 0 : static_cast<int>(value);
}

// The table --list prints: a header line, then one tab-separated line per track and channel.
std::string channelTable(const std::vector<tindel::detail::MidiChannelSummary>& channels) {
    std::string text = "track\tchannel\tnotes\tlowest\thighest\n";
    for (const tindel::detail::MidiChannelSummary& c : channels)
        text += std::to_string(c.track) + '\t' + std::to_string(c.channel) + '\t' +
                std::to_string(c.notes) + '\t' + std::to_string(c.lowest) + '\t' +
                std::to_string(c.highest) + '\n';
    return text;
}

// True when output names the file input (so writing it would destroy the input).
bool sameFile(const std::string& input, const std::string& output) {
    struct stat in, out;
    return stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
           in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Writes text to standard output; returns 0, or 2 after the error line.
int writeStandardOutput(std::string_view text) {
    if ((!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) ||
        std::fflush(stdout) != 0)
        return fail(std::string("cannot write standard output: ") + std::strerror(errno));
    return 0;
}

// Writes text into file and puts it in place; returns 0, or 2 after the error line naming
// output (the file as given).
int writeFile(ReplacingFile& file, const std::string& output, std::string_view text) {
    try {
        file.write(text);
        file.commit();
    } catch (const ReplaceError& error) {
        return fail("cannot write " + quoted(output) + ": " + error.what());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tindel::detail::MidiChoice choice;
    bool list = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            return writeStandardOutput(std::string(usage) + help);
        } else if (arg == "--version") {
            return writeStandardOutput("midi2pitch " TINDEL_VERSION "\n");
        } else if (arg == "--highest") {
            choice.highest = true;
        } else if (arg == "--list") {
            list = true;
        } else if (arg == "--track") {
            if (i + 1 >= argc) return usageError();
            int track = numberIn(argv[++i], 1, 65535);  // the header counts tracks in 16 bits
            if (track == 0) return usageError();
            choice.track = track;
        } else if (arg == "--channel") {
            if (i + 1 >= argc) return usageError();
            int channel = numberIn(argv[++i], 1, 16);
            if (channel == 0) return usageError();
            choice.channel = channel;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return usageError();
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty() || operands.size() > 2) return usageError();
    if (list && (operands.size() > 1 || choice.track || choice.channel || choice.highest))
        return usageError();
    const std::string& input = operands[0];
    const std::string output = operands.size() == 2 ? operands[1] : "-";
    if (output != "-" && sameFile(input, output))
        return fail("will not write the melody over its input " + quoted(input));
    // Pitch bytes would garble a terminal; a table is text for one.
    if (output == "-" && !list && isatty(STDOUT_FILENO))
        return fail("will not write pitch bytes to a terminal; name an output file "
                    "(midi2pitch input.mid output.pitch) or redirect standard output");

    try {
        // Made before the input is read, so that an output that cannot be written stops the
        // run at once; the old file stays as it is until the whole melody is in place.
        std::unique_ptr<ReplacingFile> file;
        if (output != "-") {
            try {
                file = std::make_unique<ReplacingFile>(output);
            } catch (const ReplaceError& error) {
                return fail("cannot write " + quoted(output) + ": " + error.what());
            }
        }
        std::vector<std::uint8_t> bytes;
        try {
            bytes = readMidiFile(input);
        } catch (const std::runtime_error& error) {
            return fail("cannot read " + quoted(input) + ": " + error.what());
        }
        std::string table;
        std::vector<std::uint8_t> pitches;
        if (list) table = channelTable(tindel::detail::listMidiChannels(bytes));
        else pitches = tindel::detail::readMidiMelody(bytes, choice);
        const std::string_view text =
            list ? std::string_view(table)
                 : std::string_view(reinterpret_cast<const char*>(pitches.data()), pitches.size());
        const std::string warning = tindel::detail::midiFileWarning(bytes);
        if (!warning.empty()) std::fprintf(stderr, "midi2pitch: %s: %s\n", quoted(input).c_str(),
                                           warning.c_str());
        return file ? writeFile(*file, output, text) : writeStandardOutput(text);
    } catch (const tindel::detail::MidiError& error) {
        return fail(quoted(input) + ": " + error.what());
    } catch (const std::bad_alloc&) {
        return fail(quoted(input) + ": out of memory");
    }
}
