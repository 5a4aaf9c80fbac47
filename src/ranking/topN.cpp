#include "ranking/topN.h"

#include <algorithm>

namespace tindel::detail {

bool offer(TopN& top, Ranked&& entry) {
    const auto before = [&top](const Ranked& a, const Ranked& b) {
        return compareRanked(a, b, top.measure) < 0;
    };
    if (top.limit == 0 || top.kept.size() < top.limit) {
        top.kept.push_back(std::move(entry));
        if (top.limit != 0) std::push_heap(top.kept.begin(), top.kept.end(), before);
        return true;
    }
    if (!before(entry, top.kept.front())) return false;
    std::pop_heap(top.kept.begin(), top.kept.end(), before);
    top.kept.back() = std::move(entry);
    std::push_heap(top.kept.begin(), top.kept.end(), before);
    return true;
}

std::optional<Score> bar(const TopN& top) {
    if (top.limit == 0 || top.kept.size() < top.limit) return std::nullopt;
    return top.kept.front().score;
}

std::vector<Ranked> bestFirst(TopN top) {
    std::sort(top.kept.begin(), top.kept.end(),
              [&top](const Ranked& a, const Ranked& b) {
                  return compareRanked(a, b, top.measure) < 0;
              });
    return std::move(top.kept);
}

}  // namespace tindel::detail
