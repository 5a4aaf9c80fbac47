// A user's program whose own functions bear the names of functions inside the library; linked
// against the installed library, static or shared, the two sets of names must never meet.
#include <tindel/tindel.h>

#include <cstdint>
#include <cstdio>
#include <vector>

long treePeakMemory(long nodes) { return 32 * nodes; }
int rangeMin(int value) { return value < 0 ? 0 : value; }
int preProcess() { return 7; }
void cleanUp() { std::puts("cleaned up"); }

int main() {
    const std::vector<std::uint8_t> theme = {60, 62, 64, 65, 67};
    const std::vector<std::uint8_t> answer = {67, 69, 71, 74, 72, 74};
    // Every method, so that the library's own sweeps, trees and lists are linked in.
    for (const tindel::Method method : {tindel::Method::dense, tindel::Method::sparse,
                                        tindel::Method::sparseFast, tindel::Method::bitParallel}) {
        const tindel::TranspositionResult best =
            tindel::transpositionInvariantDistance(theme, answer, method);
        std::printf("d_ID^t = %d at t = %d\n", best.distance, best.transposition);
    }
    std::printf("%ld %d %d\n", treePeakMemory(2), rangeMin(-3), preProcess());
    cleanUp();
}
