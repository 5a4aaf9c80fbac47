#include "search/denseSearch.h"
