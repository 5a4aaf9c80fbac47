#include "distance/sparseGapLimited.h"
