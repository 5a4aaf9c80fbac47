// MIDI files shared by the library and program tests, built with smfWriter.
#pragma once

#include <string>

// Format 0, one track: channel 1 opens with a C major chord written in running status, ends
// its notes with velocity 0 (also in running status), then channels 2 and 10 enter together
// and channel 1 closes the piece. Deltas of 480 need two bytes.
std::string formatZero();

// Format 1: a conductor track without notes, a melody on channel 1 (track 2) and a bass on
// channel 2 (track 3) that also plays one channel-1 note between the melody's and ends on a
// chord that meets the melody's last note.
std::string formatOne();

// Format 1 with every kind of event and chunk a reader meets: a conductor track with tempo,
// time signature, a 130-byte text event (two-byte length), a sysex event and an escape event
// (F7); a foreign chunk; a melody track (60 62 64 65 on channel 1) with running status across a
// meta and a sysex event, program change, pitch bend and channel pressure, and delta times of
// one to four bytes; a drum track (36 38 on channel 10).
std::string everyEventKind();
