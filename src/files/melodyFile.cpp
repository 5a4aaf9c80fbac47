#include "files/melodyFile.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>

#include "structures/sequenceLength.h"

namespace tindel::detail {

namespace {

// Bytes that the ranking of one item takes beyond its melody, per note (measured: about 10 for
// the local and occurrence measures, which keep a row over the item).
constexpr std::size_t workPerNote = 12;

struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) close(fd);
    }
};

[[noreturn]] void fail(int error) { throw MelodyError(std::strerror(error)); }

std::string longerThan(std::size_t count, const char* unit) {
    return "longer than " + std::to_string(count) + " " + unit;
}

// The most bytes a file may hold: maxNotes for raw pitch bytes, maxMidiBytes for MIDI.
std::size_t byteLimit(const std::vector<std::uint8_t>& start, const MelodyLimits& limits) {
    return looksLikeMidi(start) ? maxMidiBytes(limits.maxNotes)
                                : std::min(limits.maxNotes, maxSequenceLength);
}

// Refuses bytes beyond the limit of the kind that the first bytes show.
void admit(const std::vector<std::uint8_t>& bytes, std::size_t size, const MelodyLimits& limits) {
    const std::size_t limit = byteLimit(bytes, limits);
    if (size <= limit) return;
    if (looksLikeMidi(bytes)) throw MelodyError(longerThan(limit, "bytes"));
    throw MelodyError(longerThan(limits.maxNotes, "notes"));
}

// Appends what read gives, block by block, until the end, checking the limits as it grows.
// false when a read would wait (a device opened without blocking that has nothing ready).
bool readAll(int fd, std::vector<std::uint8_t>& bytes, const MelodyLimits& limits) {
    constexpr std::size_t block = 65536;
    for (;;) {
        // Within the room reserved (a regular file's size and one byte, so that its end shows
        // without growing), doubling only for a stream.
        const std::size_t size = bytes.size();
        if (bytes.capacity() == size) bytes.reserve(std::max(2 * size, size + block));
        const std::size_t want = std::min(block, bytes.capacity() - size);
        bytes.resize(size + want);
        const ssize_t got = read(fd, bytes.data() + size, want);
        bytes.resize(size + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) return false;
            fail(errno);
        }
        if (got == 0) return true;
        admit(bytes, bytes.size(), limits);
    }
}

std::vector<std::uint8_t> readBytes(const std::string& path, const MelodyLimits& limits) {
    // Without blocking, so that a FIFO without a writer opens at once; its type is known after.
    const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | (limits.wait ? 0 : O_NONBLOCK);
    const Descriptor file{open(path.c_str(), flags)};
    if (file.fd < 0) fail(errno);
    struct stat status;
    if (fstat(file.fd, &status) != 0) fail(errno);
    if (S_ISDIR(status.st_mode)) fail(EISDIR);
    std::vector<std::uint8_t> bytes;
    if (S_ISREG(status.st_mode)) {
        // The size, and the first bytes that tell the kind, before anything large is taken.
        std::uint8_t start[4];
        const ssize_t got = pread(file.fd, start, sizeof start, 0);
        if (got < 0) fail(errno);
        bytes.assign(start, start + got);
        admit(bytes, static_cast<std::size_t>(status.st_size), limits);
        bytes.clear();
        bytes.reserve(static_cast<std::size_t>(status.st_size) + 1);
    } else if (S_ISFIFO(status.st_mode) && !limits.wait) {
        // A FIFO that has a writer is read to its end, as a pipe: waiting for data is what a
        // writer asks for. Without a writer, a read ends at once.
        std::uint8_t first;
        ssize_t got;
        while ((got = read(file.fd, &first, 1)) < 0 && errno == EINTR) {
        }
        if (got == 0) throw MelodyError("a FIFO without a writer");
        if (got < 0 && errno != EAGAIN) fail(errno);
        if (got == 1) bytes.push_back(first);
        if (fcntl(file.fd, F_SETFL, fcntl(file.fd, F_GETFL) & ~O_NONBLOCK) != 0) fail(errno);
    }
    // A device, socket or terminal stays without blocking: nothing ready refuses it.
    if (!readAll(file.fd, bytes, limits)) throw MelodyError("nothing to read without waiting");
    return bytes;
}

}  // namespace

std::size_t maxMidiBytes(std::size_t maxNotes) {
    constexpr std::size_t floor = std::size_t{64} << 20;
    const std::size_t bytes = maxNotes > INT_MAX / 16 ? INT_MAX : 16 * maxNotes;
    return std::max(bytes, floor);
}

std::size_t defaultMaxNotes(unsigned threads, std::int64_t memory) {
    constexpr std::size_t most = 16000000;
    if (memory <= 0 || threads == 0) return most;
    // Per note of an item at the limit: the largest MIDI file for it, its melody, the work.
    const std::size_t perNote = 16 + 1 + workPerNote;
    const std::size_t fit = static_cast<std::size_t>(memory) / 2 / threads / perNote;
    return std::max<std::size_t>(1, std::min(most, fit));
}

std::int64_t machineMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    std::int64_t memory = pages > 0 && pageSize > 0 ? std::int64_t{pages} * pageSize : 0;
    const auto lower = [&memory](std::int64_t limit) {
        if (limit > 0 && (memory == 0 || limit < memory)) memory = limit;
    };
    // A limit of the address space (ulimit -v) or of the control group's memory (containers)
    // is what the run may take.
    struct rlimit space;
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        lower(static_cast<std::int64_t>(std::min<rlim_t>(space.rlim_cur, INT64_MAX)));
    std::ifstream group("/sys/fs/cgroup/memory.max");
    long long groupLimit = 0;
    if (group >> groupLimit) lower(groupLimit);  // "max" reads as no number
    return memory;
}

MelodyFile readMelodyFile(const std::string& path, const MidiChoice& choice,
                          const MelodyLimits& limits) {
    std::vector<std::uint8_t> bytes = readBytes(path, limits);
    if (bytes.empty()) throw MelodyError("empty file");
    if (!looksLikeMidi(bytes)) return {std::move(bytes), "", false};
    try {
        std::vector<std::uint8_t> melody = readMidiMelody(bytes, choice, limits.maxNotes);
        return {std::move(melody), midiFileWarning(bytes), true};
    } catch (const MidiError& error) {
        // Its messages say what is wrong with the file ("damaged MIDI file: ...", "no notes
        // apart from percussion on channel 10").
        throw MelodyError(error.what());
    }
}

}  // namespace tindel::detail
