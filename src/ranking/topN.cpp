#include "ranking/topN.h"

#include <algorithm>

namespace tindel::detail {

bool ranksBefore(const Ranked& a, const Ranked& b, Measure measure) {
    const int order = compareScores(a.score, b.score, measure);
    if (order != 0) return order < 0;
    if (a.name != b.name) return a.name < b.name;
    return a.index < b.index;
}

bool offer(TopN& top, Ranked&& entry) {
    const auto before = [&top](const Ranked& a, const Ranked& b) {
        return ranksBefore(a, b, top.measure);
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
              [&top](const Ranked& a, const Ranked& b) { return ranksBefore(a, b, top.measure); });
    return std::move(top.kept);
}

}  // namespace tindel::detail
