#include "structures/predecessorTree.h"

#include <cmath>
#include <stdexcept>

namespace tindel::detail {

static_assert(sizeof(trieNode) == 2, "the mark of node v must be byte v of the record array");

namespace {

// The smallest power of two above bound, read off the exponent of bound as a double; bound 0
// gives 4. Below bound 2^31 the size is at most 2^31, so every node number 2v + 1 of a walk
// stays within 32 bits.
uint32_t trieSize(uint32_t bound) {
    if (bound >= (1u << 31)) throw std::length_error("predecessorTree: bound of 2^31 or more");
    int exponent = 0;
    std::frexp(static_cast<double>(bound), &exponent);  // bound = f * 2^exponent, 0.5 <= f < 1
    const unsigned shift = bound == 0 ? 2u : static_cast<unsigned>(exponent);
    return 1u << shift;
}

}  // namespace

predecessorTree::predecessorTree(uint32_t bound)
    : size(trieSize(bound)), nodes(new trieNode[2 * static_cast<size_t>(size)]()) {}

predecessorTree::~predecessorTree() { delete[] nodes; }

}  // namespace tindel::detail
