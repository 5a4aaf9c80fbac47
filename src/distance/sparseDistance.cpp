#include "distance/sparseDistance.h"
