// Transpositions: the slot of each in the tables over all of them, and the choice between two that
// score alike. Every floor, and through the library the Python module, uses these.
#pragma once

namespace tindel::detail {

// Slot t + 256 holds transposition t, for t in -256..256: the 513 slots that the lists Mt and the
// report go over. Only t in -255..255 can match a pair of bytes, so the two outer slots always
// stay empty; they are kept so that every table over the transpositions uses this one index.
constexpr int transpositionSlots = 513;
constexpr int transpositionSlot(int t) { return t + 256; }
constexpr int slotTransposition(int slot) { return slot - 256; }

// Among two transpositions that score alike, whether t is preferred to other: the least |t|,
// then the lower t. Every measure breaks its ties this way.
constexpr bool preferredTransposition(int t, int other) {
    const int size = t < 0 ? -t : t, otherSize = other < 0 ? -other : other;
    return size != otherSize ? size < otherSize : t < other;
}

}  // namespace tindel::detail
