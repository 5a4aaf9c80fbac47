// midi2pitch: writes the melody of a Standard MIDI File as pitch bytes, one byte per note.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "midiFile.h"
#include "pitches.h"

namespace {

const char* const usage =
    "usage: midi2pitch [--track N] [--channel N] [--highest] input.mid [output]\n";

int usageError() {
    std::fputs(usage, stderr);
    return 2;
}

int fail(const std::string& why) {
    std::fprintf(stderr, "midi2pitch: %s\n", why.c_str());
    return 2;
}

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

bool writeAll(std::FILE* file, const std::vector<unsigned char>& bytes) {
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
    noteChoice choice;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--highest") {
            choice.highest = true;
        } else if (arg == "--track") {
            if (i + 1 >= argc) return usageError();
            choice.track = numberIn(argv[++i], 1, 65535);  // the header counts tracks in 16 bits
            if (choice.track == 0) return usageError();
        } else if (arg == "--channel") {
            if (i + 1 >= argc) return usageError();
            choice.channel = numberIn(argv[++i], 1, 16);
            if (choice.channel == 0) return usageError();
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            return usageError();
        } else {
            operands.push_back(arg);
        }
    }
    if (operands.empty() || operands.size() > 2) return usageError();
    const std::string& input = operands[0];
    std::string output = operands.size() == 2 ? operands[1] : "-";

    midiNotes notes;
    try {
        notes = readMidiNotes(input);
    } catch (const std::runtime_error& error) {
        return fail(error.what());
    }
    if (choice.track > notes.trackCount)
        return fail("'" + input + "' has " + std::to_string(notes.trackCount) +
                    " track(s), no track " + std::to_string(choice.track));
    std::vector<unsigned char> pitches = selectPitches(notes.events, choice);
    if (pitches.empty()) return fail(describeNoNotes(choice) + " in '" + input + "'");

    if (output == "-") {
        if (!writeAll(stdout, pitches) || std::fflush(stdout) != 0)
            return fail(std::string("cannot write standard output: ") + std::strerror(errno));
        return 0;
    }
    std::FILE* file = std::fopen(output.c_str(), "wb");
    if (file == nullptr)
        return fail("cannot write '" + output + "': " + std::strerror(errno));
    bool written = writeAll(file, pitches);
    int reason = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) return fail("cannot write '" + output + "': " + std::strerror(reason));
    return 0;
}
