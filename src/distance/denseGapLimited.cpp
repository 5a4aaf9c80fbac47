#include "distance/denseGapLimited.h"
