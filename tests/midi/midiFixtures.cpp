/*
 * Builds three small Standard MIDI Files in memory as byte strings. Each function joins events,
 * written as a delta time and raw bytes, into tracks and wraps these with a format and a time
 * division. Deltas count from the preceding event of the same track, so changing one shifts
 * everything after it.
 */
#include "midiFixtures.h"

#include "smfWriter.h"

std::string formatZero() {
    std::string track = smfEvent(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) +
                        smfEvent(0, {0x90, 60, 100}) + smfEvent(0, {64, 100}) +
                        smfEvent(0, {67, 100}) + smfEvent(480, {60, 0}) + smfEvent(0, {64, 0}) +
                        smfEvent(0, {67, 0}) + smfEvent(0, {0x91, 72, 90}) +
                        smfEvent(0, {0x99, 36, 120}) + smfEvent(0, {0xC0, 5}) +
                        smfEvent(480, {0x81, 72, 64}) + smfEvent(0, {0x90, 62, 100}) +
                        smfEvent(480, {0x80, 62, 0});
    return smfFile(0, 480, {track});
}

std::string formatOne() {
    std::string conductor = smfEvent(0, {0xFF, 0x03, 0x04, 'S', 'o', 'n', 'g'}) +
                            smfEvent(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8});
    std::string melody = smfEvent(0, {0x90, 60, 100}) + smfEvent(1000, {60, 0}) +
                         smfEvent(0, {62, 100}) + smfEvent(1000, {62, 0}) +
                         smfEvent(0, {64, 100}) + smfEvent(1000, {64, 0});
    // Note 70 on channel 1 starts at tick 1500, inside the melody's 62 (1000 to 2000). The closing
    // chord 43, 47 starts at 2000, together with the melody's 64.
    std::string bass = smfEvent(500, {0x91, 48, 90}) + smfEvent(1000, {0x81, 48, 0}) +
                       smfEvent(0, {0x90, 70, 90}) + smfEvent(0, {0x91, 50, 90}) +
                       smfEvent(500, {0x80, 70, 0}) + smfEvent(0, {0x91, 43, 90}) +
                       smfEvent(0, {47, 90}) + smfEvent(700, {43, 0}) + smfEvent(0, {47, 0});
    return smfFile(1, 480, {conductor, melody, bass});
}

std::string everyEventKind() {
    // The text length 0x81 0x02 reads as 1 * 128 + 2 = 130 and must agree with the string
    // appended.
    std::string conductor = smfEvent(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}) +
                            smfEvent(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8}) +
                            smfEvent(0, {0xFF, 0x01, 0x81, 0x02}) + std::string(130, 'x') +
                            smfEvent(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}) +
                            smfEvent(0, {0xF7, 0x02, 0xF3, 0x01});
    // Note 62 reuses status 0x90 across the lyric event, and the bytes 0x00 0x41 reuse 0xE0 across
    // the sysex event.
    std::string melody = smfEvent(0, {0xC0, 0x00}) + smfEvent(0, {0x90, 60, 100}) +
                         smfEvent(100, {60, 0}) + smfEvent(0, {0xFF, 0x05, 0x02, 'l', 'a'}) +
                         smfEvent(0, {62, 100}) + smfEvent(20000, {0xE0, 0x00, 0x40}) +
                         smfEvent(0, {0xF0, 0x01, 0xF7}) + smfEvent(0, {0x00, 0x41}) +
                         smfEvent(0, {0x80, 62, 0}) + smfEvent(3000000, {0x90, 64, 90}) +
                         smfEvent(0, {0xD0, 0x30}) + smfEvent(0x0FFFFFFF, {0x90, 65, 90});
    std::string drums = smfEvent(0, {0x99, 36, 100}) + smfEvent(100, {38, 100});
    // The search starts at 22, past the 14-byte header chunk and the first track's 8-byte chunk
    // head, so it cannot find the first tag again.
    std::string tracks = smfFile(1, 96, {conductor, melody, drums});
    // The foreign chunk goes between the first and second track chunks.
    const std::size_t secondTrack = tracks.find("MTrk", 14 + 8);
    return tracks.substr(0, secondTrack) + smfChunk("XFIH", "abc") + tracks.substr(secondTrack);
}
