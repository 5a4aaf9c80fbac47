#include "search/occurrences.h"
