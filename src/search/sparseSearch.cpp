#include "search/sparseSearch.h"
