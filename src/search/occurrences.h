// Occurrence lists and the sweep that turns interval marks into occurrences.
#pragma once

namespace tindel::detail {

// One occurrence: an end position of B.
struct occNode {
    occNode* next;  // following node, null at the end
    int position;   // 1-based position of B
};

// A singly linked list that starts with one dummy node; the occurrences follow it in the order
// in which they were appended.
struct occList {
    occNode* head;
    occNode* tail;
};

// A new list holding only its dummy node (head == tail, next null). Release it with emptyOcclist.
occList* createOcclist();

// Appends every position j in 1..n covered by at least one interval marked in openMarks and
// closeMarks (both only read; an interval [s, e] adds 1 to openMarks[s] and closeMarks[e]) to
// list, once each and increasing. Returns the number of positions appended by this call.
int reportOccurrences(int n, const int* openMarks, const int* closeMarks, occList* list);

// Releases every node of the list, the dummy included, and then the list record itself.
void emptyOcclist(occList* list);

}  // namespace tindel::detail
