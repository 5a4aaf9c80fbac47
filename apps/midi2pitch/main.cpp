// midi2pitch: writes the melody of a Standard MIDI File as pitch bytes, one byte per note, or
// lists the file's tracks and channels.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "midi/midiMelody.h"
#include "text/printablePath.h"
#include "readMidiFile.h"

using tindel::detail::printablePath;

namespace {

const char* const usage =
    "usage: midi2pitch [--track N] [--channel N] [--highest] input.mid [output]"
    " | midi2pitch --list input.mid\n";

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

bool writeAll(std::FILE* file, const void* data, std::size_t size) {
    return size == 0 || std::fwrite(data, 1, size, file) == size;
}

// Writes data to output ("-" for standard output); returns 0, or 2 after the error line.
int writeOutput(const std::string& output, const void* data, std::size_t size) {
    if (output == "-") {
        if (!writeAll(stdout, data, size) || std::fflush(stdout) != 0)
            return fail(std::string("cannot write standard output: ") + std::strerror(errno));
        return 0;
    }
    std::FILE* file = std::fopen(output.c_str(), "wb");
    if (file == nullptr)
        return fail("cannot write " + quoted(output) + ": " + std::strerror(errno));
    bool written = writeAll(file, data, size);
    int reason = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) return fail("cannot write " + quoted(output) + ": " + std::strerror(reason));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    tindel::detail::MidiChoice choice;
    bool list = false;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--highest") {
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

    try {
        std::vector<std::uint8_t> bytes;
        try {
            bytes = readMidiFile(input);
        } catch (const std::runtime_error& error) {
            return fail("cannot read " + quoted(input) + ": " + error.what());
        }
        if (list) {
            const std::string table = channelTable(tindel::detail::listMidiChannels(bytes));
            return writeOutput(output, table.data(), table.size());
        }
        const std::vector<std::uint8_t> pitches = tindel::detail::readMidiMelody(bytes, choice);
        return writeOutput(output, pitches.data(), pitches.size());
    } catch (const tindel::detail::MidiError& error) {
        return fail(quoted(input) + ": " + error.what());
    } catch (const std::bad_alloc&) {
        return fail(quoted(input) + ": out of memory");
    }
}
