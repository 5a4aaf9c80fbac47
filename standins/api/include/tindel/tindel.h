// Stand-in with the agreed public interface (plain tables inside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tindel {
using Sequence = std::span<const std::uint8_t>;
enum class Method { dense, sparse, sparseFast, bitParallel };
struct TranspositionResult {
    int distance;
    int transposition;
};
// An empty a or b gives the other's length at t = 0, as no transposition can match anything.
TranspositionResult transpositionInvariantDistance(Sequence a, Sequence b,
                                                   Method method = Method::bitParallel);
// An end of a passage within k of the pattern: end counts symbols from the text's beginning, so it
// is one past the last index.
struct Occurrence {
    std::size_t end;
    int transposition;
    int distance;
};
std::vector<Occurrence> searchOccurrences(Sequence pattern, Sequence text, int k,
                                          Method method = Method::dense);
}  // namespace tindel
