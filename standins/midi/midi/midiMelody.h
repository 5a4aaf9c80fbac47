// Stand-in with the agreed interface of the MIDI library (over midi2pitch's reader).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace tindel {
struct MidiChoice {
    std::optional<int> track;
    std::optional<int> channel;
    bool highest = false;
};
struct MidiError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
bool looksLikeMidi(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> readMidiMelody(std::span<const std::uint8_t> bytes,
                                         const MidiChoice& choice = {});
}  // namespace tindel
