// Shared helpers of the search tests: sequence buffers and list contents.
#pragma once

#include <string>
#include <vector>

#include "search/occurrences.h"

// A sequence buffer for the bytes of s: symbols at 1..|s|, 0 at position 0 and after the last.
inline std::vector<unsigned char> sequence(const std::string& s) {
    std::vector<unsigned char> buffer(s.size() + 2, 0);
    for (size_t i = 0; i < s.size(); ++i) buffer[i + 1] = static_cast<unsigned char>(s[i]);
    return buffer;
}

// The positions that follow the dummy node of list; checks that tail is the last node.
inline std::vector<int> positionsOf(const tindel::detail::occList* list) {
    std::vector<int> positions;
    const tindel::detail::occNode* last = list->head;
    for (const tindel::detail::occNode* node = list->head->next; node != nullptr;
         node = node->next) {
        positions.push_back(node->position);
        last = node;
    }
    EXPECT_EQ(last, list->tail);
    return positions;
}

// Sweeps the marks into a fresh list and returns its positions; the count returned by the sweep
// must equal their number.
inline std::vector<int> sweep(int n, const std::vector<int>& openMarks,
                              const std::vector<int>& closeMarks) {
    tindel::detail::occList* list = tindel::detail::createOcclist();
    const int count =
        tindel::detail::reportOccurrences(n, openMarks.data(), closeMarks.data(), list);
    std::vector<int> positions = positionsOf(list);
    EXPECT_EQ(count, static_cast<int>(positions.size()));
    tindel::detail::emptyOcclist(list);
    return positions;
}
