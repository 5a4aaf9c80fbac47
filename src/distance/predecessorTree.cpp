#include "distance/predecessorTree.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>

static_assert(sizeof(trieNode) == 2, "the mark of node v must be byte v of the record array");

namespace {

// The smallest power of two above bound, read off the exponent of bound as a double; bound 0
// gives 4. Only bounds below 2^31 keep the shift within 32 bits.
uint32_t trieSize(uint32_t bound) {
    if (bound >= (1u << 31)) throw std::length_error("predecessorTree: bound of 2^31 or more");
    int exponent = 0;
    std::frexp(static_cast<double>(bound), &exponent);  // bound = f * 2^exponent, 0.5 <= f < 1
    const unsigned shift = bound == 0 ? 2u : static_cast<unsigned>(exponent);
    return 1u << shift;
}

unsigned char* marks(trieNode* nodes) { return reinterpret_cast<unsigned char*>(nodes); }

}  // namespace

predecessorTree::predecessorTree(uint32_t bound)
    : size(trieSize(bound)), nodes(new trieNode[2 * static_cast<size_t>(size)]()) {}

predecessorTree::~predecessorTree() { delete[] nodes; }

void predecessorTree::insert(uint32_t x) {
    unsigned char* mark = marks(nodes);
    for (uint32_t v = size + x; v > 1 && !mark[v]; v >>= 1) mark[v] = 1;
}

uint32_t predecessorTree::predecessor(uint32_t x) const {
    const unsigned char* mark = marks(nodes);
    uint32_t v = size + x;
    while (v > 1 && !((v & 1u) && mark[v - 1])) v >>= 1;
    if (v <= 1) return size;
    uint32_t w = v - 1;
    while (w < size) w = mark[2 * w + 1] ? 2 * w + 1 : 2 * w;
    return w - size;
}

uint32_t predecessorTree::successor(uint32_t x) const {
    const unsigned char* mark = marks(nodes);
    uint32_t v = size + x;
    while (v > 1 && !(!(v & 1u) && mark[v + 1])) v >>= 1;
    if (v <= 1) return size;
    uint32_t w = v + 1;
    while (w < size) w = mark[2 * w] ? 2 * w : 2 * w + 1;
    return w - size;
}

void predecessorTree::erase(uint32_t x) {
    unsigned char* mark = marks(nodes);
    uint32_t v = size + x;
    // A leaf's record is always clear, so its mark goes without reading the record.
    mark[v] = 0;
    v >>= 1;
    while (v > 1 && !mark[2 * static_cast<size_t>(v)] && !mark[2 * static_cast<size_t>(v) + 1]) {
        mark[v] = 0;
        v >>= 1;
    }
}
