#include "rbtree/redBlackTree.h"
