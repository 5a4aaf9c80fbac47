// Compares melodies through the installed tindel library, as the example of docs/library.md does.
#include <tindel/tindel.h>

#include <cstdint>
#include <cstdio>
#include <vector>

int main() {
    // Melodies as MIDI note numbers: a phrase, and an answer a fifth higher with one note
    // added and two swapped.
    const std::vector<std::uint8_t> theme = {60, 62, 64, 65, 67};
    const std::vector<std::uint8_t> answer = {67, 69, 71, 74, 72, 74};

    std::printf("d_ID = %d\n", tindel::indelDistance(theme, answer));

    const tindel::TranspositionResult best = tindel::transpositionInvariantDistance(theme, answer);
    std::printf("d_ID^t = %d at t = %d\n", best.distance, best.transposition);

    // Where the theme ends in a tune, in any key, within one insertion or deletion.
    const std::vector<std::uint8_t> tune = {55, 57, 59, 60, 62, 72, 74, 76, 77, 79, 62, 60};
    for (const tindel::Occurrence& found : tindel::searchOccurrences(theme, tune, 1))
        std::printf("ends at %zu, t = %d, distance %d\n", found.end, found.transposition,
                    found.distance);

    // The two of three melodies closest to the theme in any key, best first.
    const std::vector<std::uint8_t> low = {48, 50, 52, 53, 55};
    const std::vector<tindel::Sequence> melodies = {tune, answer, low};
    tindel::RankOptions options;
    options.limit = 2;
    for (const tindel::Ranked& ranked : tindel::extract(theme, melodies, options))
        std::printf("melody %zu: d_ID^t = %d at t = %d\n", ranked.index, ranked.score.distance,
                    ranked.score.transposition);
    return 0;
}
