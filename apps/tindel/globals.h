// The long-lived data of a run, owned by the driver.
#pragma once

#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"

extern tindel::detail::integerList Sigma[256];  // position index of A
extern tindel::detail::matchList M;             // match list of transposition 0
// slot i: match list of transposition i - 256
extern tindel::detail::matchList Mt[tindel::detail::transpositionSlots];
