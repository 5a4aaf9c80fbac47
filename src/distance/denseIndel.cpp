#include "distance/denseIndel.h"
