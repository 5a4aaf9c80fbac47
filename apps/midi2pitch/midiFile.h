// Reading the note-ons of a Standard MIDI File.
#pragma once

#include <string>
#include <vector>

#include "pitches.h"

// Every note-on of a file (velocity 0 included) and how many tracks the file has.
struct midiNotes {
    std::vector<noteEvent> events;
    int trackCount = 0;
};

// Reads the Standard MIDI File at path and returns its note-ons, track by track in file order,
// with absolute times in ticks. A file that libsmf refuses or could read only in part is refused:
// throws std::runtime_error("cannot read 'path': reason") or ("cannot parse 'path': reason").
// Holds libsmf's messages back by swapping GLib's default log handler, so one thread at a time.
midiNotes readMidiNotes(const std::string& path);
