// Position index of A and the match list of one transposition.
#pragma once

#include <cstdint>

namespace tindel::detail {

// One position of A in the position index.
struct integerNode {
    integerNode* next;  // following node, null at the end
    int value;          // a position p of A, 1 <= p <= m
};

// A singly linked list of positions; head and tail are null while it is empty.
struct integerList {
    integerNode* head;
    integerNode* tail;
};

// One entry of a match list: a pair of positions (posA, posB), or the origin (0, 0) or the
// terminal (m + 1, n + 1) that frame every list.
struct matchNode {
    int posA;
    int posB;
    matchNode* next;  // following entry, null at the terminal
};

// A match list: the origin entry at head, the matches by increasing posB and, within one posB,
// by decreasing posA, and the terminal entry at tail once the list is complete.
//
// A list can hold m * n entries (10^8 for two 10,000-byte files), so its entries do not come one
// by one from the allocator: they sit in one array owned by the list, in list order, sized
// before the list is filled. head is the start of that array, every append takes the slot after
// tail, and every sweep reads memory front to back. The array is whole pages of a mapping, or
// (for the lists of all transpositions) a stretch of one mapping that they share, backed by huge
// pages, so that filling them takes few page faults; releaseMatchList and releaseMatchLists
// return the pages.
struct matchList {
    matchNode* head;
    matchNode* tail;
};

// Counts how often each byte value occurs in the buffer S[1..length], a sequence held from
// position 1 on, into counts[0..255].
void countBufferSymbols(const unsigned char* S, int length, int64_t counts[256]);

// Number of entries that the match list of transposition t will hold, origin and terminal
// included: 2 + the sum over byte values c of countA[c] * countB[c + t].
int64_t matchListEntries(const int64_t countA[256], const int64_t countB[256], int t);

// Bytes of the storage of a list of `entries` entries: whole pages.
int64_t matchListBytes(int64_t entries);

// Starts a list in fresh storage for `entries` entries (at least 2) with its origin entry (0, 0)
// as head and tail. Throws std::bad_alloc when the storage cannot be had.
void startMatchList(matchList* list, int64_t entries);

// Bytes of the storage of count lists of entries[i] entries each (each at least 2), one after
// the other in one mapping: whole pages.
int64_t matchListsBytes(const int64_t* entries, int count);

// Starts count lists, list i in storage for entries[i] entries (each at least 2), one right
// after the other in one mapping (matchListsBytes), which releaseMatchLists returns. Throws
// std::bad_alloc, with nothing started, when the storage cannot be had.
void startMatchLists(matchList* lists, const int64_t* entries, int count);

// Appends the entry (posA, posB) in the slot after tail, in constant time. The list's storage
// must have room for it (startMatchList sized it).
inline void appendMatch(matchList* list, int posA, int posB) {
    matchNode* node = list->tail + 1;
    node->posA = posA;
    node->posB = posB;
    node->next = nullptr;
    list->tail->next = node;
    list->tail = node;
}

// True when the list holds at least one match between its origin and its terminal entry.
inline bool holdsMatch(const matchList* list) { return list->head->next != list->tail; }

// Releases the storage of a complete list (its tail at the last entry of its storage) started by
// startMatchList; head and tail are invalid afterwards.
void releaseMatchList(matchList* list);

// Releases the storage of count complete lists started together by startMatchLists, in one
// call: their mapping goes back whole. Their heads and tails are invalid afterwards.
void releaseMatchLists(matchList* lists, int count);


// Builds the position index Sigma of A (list c holds every p with A[p] == c, decreasing) and
// the match list of transposition t into `list`: the pairs (p, j) with A[p] + t == B[j] compared
// without wrap-around. Earlier contents of Sigma and list are overwritten, not released.
// Returns 1 + the number of match entries appended. Throws std::bad_alloc on exhausted memory.
int64_t preProcess(const unsigned char* A, const unsigned char* B, int m, int n, matchList* list,
                   integerList* Sigma, int t);

// Releases every node of the 256 lists of a position index built by preProcess.
void releasePositionIndex(integerList* Sigma);

}  // namespace tindel::detail
