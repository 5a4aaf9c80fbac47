#include "globals.h"

integerList Sigma[256];
matchList M;
matchList Mt[transpositionSlots];
