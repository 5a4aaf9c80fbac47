// The public functions that may run long, each with a request to stop it (tindel::detail::Cancel):
// the Python module calls these, so that Ctrl-C stops them. Each stops with detail::Cancelled,
// having released what it built, soon after the request; otherwise each returns what the public
// function of the same name returns (tindel/tindel.h).
#pragma once

#include <optional>
#include <vector>

#include "structures/cancel.h"
#include "tindel/tindel.h"

namespace tindel::detail {

// Between two transpositions.
std::vector<Occurrence> searchOccurrences(Sequence pattern, Sequence text, int k, Method method,
                                          const Cancel& cancel);

// Under transposition, or under that of transpositionInvariantDistance when it is empty; between
// two transpositions and two steps of the divide and conquer.
Alignment align(Sequence a, Sequence b, std::optional<int> transposition, const Cancel& cancel);

// Between two transpositions, and in the alignment as align.
Alignment alignLocal(Sequence pattern, Sequence text, const Cancel& cancel);

}  // namespace tindel::detail
