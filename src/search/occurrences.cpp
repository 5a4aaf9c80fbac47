#include "search/occurrences.h"

#include <cstdint>

namespace tindel::detail {

occList* createOcclist() {
    occNode* dummy = new occNode{nullptr, 0};
    return new occList{dummy, dummy};
}

int reportOccurrences(int n, const int* openMarks, const int* closeMarks, occList* list) {
    // Many intervals can cover one position (up to m * n over all transpositions), so the running
    // count of open intervals is kept in 64 bits.
    int64_t sum = 0;
    int count = 0;
    for (int j = 1; j <= n; ++j) {
        sum += openMarks[j];
        if (sum > 0) {
            occNode* node = new occNode{nullptr, j};
            list->tail->next = node;
            list->tail = node;
            ++count;
        }
        // Subtracted after the test, so the last position of an interval still counts.
        sum -= closeMarks[j];
    }
    return count;
}

void emptyOcclist(occList* list) {
    while (list->head != nullptr) {
        occNode* first = list->head;
        list->head = first->next;
        delete first;
    }
    delete list;
}

}  // namespace tindel::detail
