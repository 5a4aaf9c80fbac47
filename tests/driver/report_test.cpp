#include "driver/runTindel.h"
