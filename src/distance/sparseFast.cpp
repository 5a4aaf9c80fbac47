#include "distance/sparseFast.h"
