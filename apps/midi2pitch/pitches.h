// Choice of the melody among the notes of a MIDI file, apart from any file reading.
#pragma once

#include <string>
#include <vector>

// One note-on as read from a file: absolute time in ticks, track 1.., channel 1..16,
// note number and velocity 0..127. A velocity of 0 stands for a note-off.
struct noteEvent {
    long time;
    int track;
    int channel;
    int note;
    int velocity;
};

// Which notes make up the melody. track 0 takes the first track that holds notes unless a
// channel is given, in which case every track counts; channel 0 takes every channel.
struct noteChoice {
    int track = 0;
    int channel = 0;
    bool highest = false;
};

// The pitch bytes of the chosen note-ons with velocity > 0, ordered by time; notes at the same
// time keep the order of events. With highest, only the highest note of each time is kept.
// Reads events and choice only; the result is empty when no note qualifies.
std::vector<unsigned char> selectPitches(const std::vector<noteEvent>& events,
                                         const noteChoice& choice);

// The track number selectPitches takes for choice: choice.track when it is given, else the
// first track holding a note-on with velocity > 0 (0 when there is none, or when a channel
// alone is chosen and so every track counts). Reads events and choice only.
int chosenTrack(const std::vector<noteEvent>& events, const noteChoice& choice);

// A phrase for an empty melody, naming the part of the file that held no notes under choice,
// e.g. "no notes on channel 3 in track 2". Reads choice only.
std::string describeNoNotes(const noteChoice& choice);
