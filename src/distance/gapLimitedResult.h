// The reported gap-limited distance from the terminal entry's chain value, shared by the dense
// and the sparse gap-limited computations so that both report the absence of an alignment alike.
#pragma once

#include <climits>
#include <cstdint>

namespace tindel::detail {

// The gap-limited distance when no alignment keeps within the limit.
constexpr int noAlignment = INT_MAX;

// m + n + terminalValue + 2 when a gap-limited chain reaches the terminal (its value is then -2
// or less), and noAlignment when none does (its value then lies near INT_MAX - 2). A value of 0, left
// when a list has nothing after its origin, gives m + n + 2. Reads and changes nothing else.
inline int gapLimitedResult(int m, int n, int terminalValue) {
    if (terminalValue > 0) return noAlignment;
    return static_cast<int>(static_cast<int64_t>(m) + n + terminalValue + 2);
}

}  // namespace tindel::detail
