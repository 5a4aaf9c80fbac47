/*
 * Defines the position index and match lists that the comparison blocks share.
 */
#include "globals.h"

using namespace tindel::detail;

integerList Sigma[256];
matchList M;
matchList Mt[transpositionSlots];
