#include "midiFile.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <smf.h>

namespace {

std::vector<unsigned char> readBytes(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        throw std::runtime_error("cannot read '" + path + "': " + std::strerror(errno));
    std::vector<unsigned char> bytes;
    unsigned char block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    bool failed = std::ferror(file) != 0;
    int reason = errno;
    std::fclose(file);
    if (failed) throw std::runtime_error("cannot read '" + path + "': " + std::strerror(reason));
    return bytes;
}

unsigned long bigEndian32(const std::vector<unsigned char>& bytes, size_t at) {
    return (static_cast<unsigned long>(bytes[at]) << 24) | (bytes[at + 1] << 16) |
           (bytes[at + 2] << 8) | bytes[at + 3];
}

// The file without chunks of foreign types, which readers are to skip but libsmf takes for
// tracks it cannot load. The first chunk is kept whatever it is, as are track chunks; from a
// chunk that overruns the end
// (or a tail too short for a chunk header) on, the rest is kept as it is for libsmf to judge.
std::vector<unsigned char> withoutForeignChunks(const std::vector<unsigned char>& bytes) {
    std::vector<unsigned char> kept;
    size_t at = 0;
    while (at + 8 <= bytes.size()) {
        size_t end = at + 8 + bigEndian32(bytes, at + 4);
        if (end > bytes.size()) break;
        bool track = std::memcmp(&bytes[at], "MTrk", 4) == 0;
        if (track || at == 0) kept.insert(kept.end(), bytes.begin() + at, bytes.begin() + end);
        at = end;
    }
    kept.insert(kept.end(), bytes.begin() + at, bytes.end());
    return kept;
}

// libsmf reports through GLib's log, and salvages what it can of a damaged file: it cuts a
// track short at a bad event or a truncated chunk, and drops tracks that are missing. A
// melody from such a file would silently lack notes, so these messages refuse the file too.
const char* const lossMessages[] = {
    "SMF error: ",
    "SMF warning: malformed chunk",
    "SMF warning: MThd header declared",
    "Unable to parse MIDI event",
};

// What libsmf said while loading: its first message, and its first that refuses the file.
struct loadMessages {
    std::string first;
    std::string firstLoss;
};

void keepMessages(const gchar*, GLogLevelFlags, const gchar* message, gpointer kept) {
    loadMessages* messages = static_cast<loadMessages*>(kept);
    if (message == nullptr) return;
    if (messages->first.empty()) messages->first = message;
    for (const char* loss : lossMessages)
        if (messages->firstLoss.empty() && std::strncmp(message, loss, std::strlen(loss)) == 0)
            messages->firstLoss = message;
}

// A message on one line, without libsmf's prefix and its note on carrying on.
std::string reason(std::string message) {
    if (message.empty()) return "not a Standard MIDI File";
    for (const char* prefix : {"SMF error: ", "SMF warning: "})
        if (message.rfind(prefix, 0) == 0) message.erase(0, std::strlen(prefix));
    for (const char* tail : {"; continuing anyway.", "; truncating track."}) {
        size_t at = message.find(tail);
        if (at != std::string::npos) message.erase(at);
    }
    for (char& c : message)
        if (c == '\n' || c == '\r') c = ' ';
    return message;
}

}  // namespace

midiNotes readMidiNotes(const std::string& path) {
    std::vector<unsigned char> bytes = withoutForeignChunks(readBytes(path));
    if (bytes.size() > static_cast<size_t>(INT_MAX))
        throw std::runtime_error("cannot parse '" + path + "': file too large");

    loadMessages messages;
    GLogFunc previous = g_log_set_default_handler(keepMessages, &messages);
    smf_t* smf = smf_load_from_memory(bytes.data(), static_cast<int>(bytes.size()));
    g_log_set_default_handler(previous, nullptr);
    if (smf == nullptr || !messages.firstLoss.empty()) {
        if (smf != nullptr) smf_delete(smf);
        std::string why = messages.firstLoss.empty() ? messages.first : messages.firstLoss;
        throw std::runtime_error("cannot parse '" + path + "': " + reason(why));
    }

    midiNotes notes;
    notes.trackCount = smf->number_of_tracks;
    for (int t = 1; t <= smf->number_of_tracks; ++t) {
        smf_track_t* track = smf_get_track_by_number(smf, t);
        if (track == nullptr) continue;
        for (int e = 1; e <= track->number_of_events; ++e) {
            smf_event_t* event = smf_track_get_event_by_number(track, e);
            if (event == nullptr || event->midi_buffer_length < 3) continue;
            const unsigned char* message = event->midi_buffer;
            if ((message[0] & 0xF0) != 0x90) continue;
            notes.events.push_back({event->time_pulses, t, (message[0] & 0x0F) + 1,
                                    message[1] & 0x7F, message[2] & 0x7F});
        }
    }
    smf_delete(smf);
    return notes;
}
