// The best N ranked items seen so far, with a total, deterministic order.
#pragma once

#include <optional>
#include <vector>

#include "ranking/ranking.h"

namespace tindel::detail {

// The kept items: all of them when limit is 0, else the best `limit`, held as a heap whose
// front is the worst kept item.
struct TopN {
    Measure measure = Measure::global;
    std::size_t limit = 0;
    std::vector<Ranked> kept;
};

// Keeps entry when there is room or it ranks before the worst kept item (which then goes);
// returns whether it was kept.
bool offer(TopN& top, Ranked&& entry);

// The score an item must reach (rank before, or tie and win on name and index) to be kept:
// the worst kept score once limit items are kept, nothing before (or when limit is 0).
std::optional<Score> bar(const TopN& top);

// The same as the worst kept item itself, with its name and index, for losesTie.
std::optional<Ranked> barItem(const TopN& top);

// Whether an item of this name and index ranks after kept when their scores tie (the tie goes
// by name, then index): such an item must rank strictly before kept's score to take its place.
inline bool losesTie(const Ranked& kept, const std::string& name, std::size_t index) {
    return compareTies(name, index, kept.name, kept.index) > 0;
}

// The loosest score within options.cutoff, as a bar to prune by: the distance or the number
// of occurrences of the cutoff, rounded outwards, and for normalized a fraction no less than it;
// nothing without a cutoff.
std::optional<Score> cutoffBar(const RankOptions& options);

// Whether score's value lies within options.cutoff (always without one).
bool withinCutoff(const Score& score, const RankOptions& options);

// Of two bars (either may be missing), the one that ranks first, which prunes more.
const Score* tighterBar(const Score* a, const Score* b, Measure measure);

// The kept items, best first.
std::vector<Ranked> bestFirst(TopN top);

}  // namespace tindel::detail
