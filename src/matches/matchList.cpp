#include "matches/matchList.h"

#include <sys/mman.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <new>

namespace tindel::detail {

void countBufferSymbols(const unsigned char* S, int length, int64_t counts[256]) {
    for (int c = 0; c < 256; ++c) counts[c] = 0;
    for (int i = 1; i <= length; ++i) ++counts[S[i]];
}

int64_t matchListEntries(const int64_t countA[256], const int64_t countB[256], int t) {
    int64_t entries = 2;
    for (int c = 0; c < 256; ++c) {
        const int64_t target = static_cast<int64_t>(c) + t;
        if (target >= 0 && target <= 255) entries += countA[c] * countB[target];
    }
    return entries;
}

namespace {

int64_t pageBytes() { return sysconf(_SC_PAGESIZE); }

// Fresh zeroed pages for `bytes` (a multiple of the page size), or std::bad_alloc.
matchNode* mapStorage(int64_t bytes) {
    if (bytes <= 0 || static_cast<uint64_t>(bytes) > SIZE_MAX) throw std::bad_alloc();
    void* storage = mmap(nullptr, static_cast<size_t>(bytes), PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (storage == MAP_FAILED) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
    // A mapping of 2 MiB pages takes one page fault, not 512, per 2 MiB that the build fills.
    if (bytes >= (int64_t{2} << 20)) madvise(storage, static_cast<size_t>(bytes), MADV_HUGEPAGE);
#endif
    return static_cast<matchNode*>(storage);
}

// The origin entry (0, 0) at the start of storage, as head and tail of list.
void startAt(matchList* list, matchNode* storage) {
    storage->posA = 0;
    storage->posB = 0;
    storage->next = nullptr;
    list->head = storage;
    list->tail = storage;
}

}  // namespace

int64_t matchListBytes(int64_t entries) {
    const int64_t page = pageBytes();
    if (entries < 2 || entries > (INT64_MAX - page) / static_cast<int64_t>(sizeof(matchNode)))
        throw std::bad_alloc();
    const int64_t bytes = entries * static_cast<int64_t>(sizeof(matchNode));
    return (bytes + page - 1) / page * page;
}

void startMatchList(matchList* list, int64_t entries) {
    startAt(list, mapStorage(matchListBytes(entries)));
}

int64_t matchListsBytes(const int64_t* entries, int count) {
    int64_t total = 0;
    for (int i = 0; i < count; ++i) {
        if (entries[i] < 2) throw std::bad_alloc();
        total += entries[i];
        if (total > INT64_MAX / 2 / static_cast<int64_t>(sizeof(matchNode))) throw std::bad_alloc();
    }
    return matchListBytes(total);
}

void startMatchLists(matchList* lists, const int64_t* entries, int count) {
    // Each list right after the one before: a pair of short sequences touches a page or two,
    // not one page per list (513 page faults and as many cleared pages per call).
    matchNode* storage = mapStorage(matchListsBytes(entries, count));
    for (int i = 0; i < count; ++i) {
        startAt(&lists[i], storage);
        storage += entries[i];
    }
}

void releaseMatchList(matchList* list) {
    munmap(list->head, static_cast<size_t>(matchListBytes(list->tail - list->head + 1)));
}

void releaseMatchLists(matchList* lists, int count) {
    if (count <= 0) return;
    // The lists lie one after the other in their mapping.
    int64_t entries = 0;
    for (int i = 0; i < count; ++i) entries += lists[i].tail - lists[i].head + 1;
    munmap(lists[0].head, static_cast<size_t>(matchListBytes(entries)));
}


int64_t preProcess(const unsigned char* A, const unsigned char* B, int m, int n, matchList* list,
                   integerList* Sigma, int t) {
    for (int c = 0; c < 256; ++c) Sigma[c] = integerList{nullptr, nullptr};
    for (int p = m; p >= 1; --p) {
        integerNode* node = new integerNode{nullptr, p};
        integerList& index = Sigma[A[p]];
        if (index.tail == nullptr)
            index.head = node;
        else
            index.tail->next = node;
        index.tail = node;
    }

    int64_t countA[256], countB[256];
    countBufferSymbols(A, m, countA);
    countBufferSymbols(B, n, countB);
    startMatchList(list, matchListEntries(countA, countB, t));
    int64_t count = 1;
    for (int j = 1; j <= n; ++j) {
        const int64_t c = static_cast<int64_t>(B[j]) - t;
        if (c < 0 || c > 255) continue;
        for (const integerNode* node = Sigma[c].head; node != nullptr; node = node->next) {
            appendMatch(list, node->value, j);
            ++count;
        }
    }
    appendMatch(list, m + 1, n + 1);
    return count;
}

void releasePositionIndex(integerList* Sigma) {
    for (int c = 0; c < 256; ++c) {
        integerNode* node = Sigma[c].head;
        while (node != nullptr) {
            integerNode* next = node->next;
            delete node;
            node = next;
        }
    }
}

}  // namespace tindel::detail
