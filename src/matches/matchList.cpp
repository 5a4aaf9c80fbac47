#include "matches/matchList.h"

#include <cstddef>
#include <new>

void countSymbols(const unsigned char* S, int length, int64_t counts[256]) {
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

void startMatchList(matchList* list, int64_t entries) {
    if (entries < 2 || static_cast<uint64_t>(entries) > SIZE_MAX / sizeof(matchNode))
        throw std::bad_alloc();
    matchNode* storage = new matchNode[static_cast<size_t>(entries)];
    storage->posA = 0;
    storage->posB = 0;
    storage->next = nullptr;
    list->head = storage;
    list->tail = storage;
}

void releaseMatchList(matchList* list) {
    delete[] list->head;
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
    countSymbols(A, m, countA);
    countSymbols(B, n, countB);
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
