// The long-lived data of a run, owned by the driver.
#pragma once

#include "matches/allTranspositionLists.h"
#include "matches/matchList.h"

extern integerList Sigma[256];            // position index of A
extern matchList M;                       // match list of transposition 0
extern matchList Mt[transpositionSlots];  // slot i: match list of transposition i - 256
