// Steps of the tree's walks without branches on the data, for the walks whose direction is a
// coin toss at every level; used by the tree's own code only.
#pragma once

#include <cstdint>

#include "rbtree/redBlackTree.h"

namespace tindel::detail {

// The key as one signed 64-bit number in the same order: posA in the high half, posB with its
// sign bit flipped in the low half. One comparison of two ranks is one keyLess.
inline int64_t keyRank(keyType k) {
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(k.posA)) << 32;
    return static_cast<int64_t>(high | (static_cast<uint32_t>(k.posB) ^ 0x80000000u));
}

// Conditional moves instead of branches, for the steps of a walk whose direction is a coin toss
// that the processor would guess wrong at every second level (the compiler turns the plain
// conditional back into a branch). 32-bit links and values only.
// ifLess when rank < bound, else otherwise.
template <typename T>
inline T pickBelow(int64_t rank, int64_t bound, T ifLess, T otherwise) {
    static_assert(sizeof(T) == 4, "a link or a value");
#if defined(__x86_64__)
    asm("cmpq %[bound], %[rank]\n\tcmovl %[ifLess], %[result]"
        : [result] "+r"(otherwise)
        : [rank] "r"(rank), [bound] "r"(bound), [ifLess] "r"(ifLess)
        : "cc");
    return otherwise;
#else
    return rank < bound ? ifLess : otherwise;
#endif
}
// ifEqual when a == b, else otherwise.
template <typename T>
inline T pickEqual(uint32_t a, uint32_t b, T ifEqual, T otherwise) {
    static_assert(sizeof(T) == 4, "a link or a value");
#if defined(__x86_64__)
    asm("cmpl %[b], %[a]\n\tcmove %[ifEqual], %[result]"
        : [result] "+r"(otherwise)
        : [a] "r"(a), [b] "r"(b), [ifEqual] "r"(ifEqual)
        : "cc");
    return otherwise;
#else
    return a == b ? ifEqual : otherwise;
#endif
}

}  // namespace tindel::detail
