// The match data that one public call builds, owned for the length of the call: each owner
// builds in its constructor and releases in its destructor, also when a later step throws.
#pragma once

#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"

namespace tindel::detail {

// The position index Sigma of A[1..m] and the match list M of transposition 0 against B[1..n].
struct matchesOfZero {
    integerList Sigma[256] = {};
    matchList M = {};

    // Throws std::bad_alloc when memory runs out, having released what it built.
    matchesOfZero(const unsigned char* A, const unsigned char* B, int m, int n);
    ~matchesOfZero();
    matchesOfZero(const matchesOfZero&) = delete;
    matchesOfZero& operator=(const matchesOfZero&) = delete;
};

// The 513 match lists Mt of all transpositions of A[1..m] against B[1..n].
struct allMatchLists {
    matchList Mt[transpositionSlots] = {};

    // Throws std::bad_alloc when memory runs out, having released what it built.
    allMatchLists(const unsigned char* A, const unsigned char* B, int m, int n);
    ~allMatchLists();
    allMatchLists(const allMatchLists&) = delete;
    allMatchLists& operator=(const allMatchLists&) = delete;
};

}  // namespace tindel::detail
