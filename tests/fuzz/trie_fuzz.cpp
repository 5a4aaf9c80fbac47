// Fuzzes the predecessor trie: a bound, then a sequence of insertions, removals and
// predecessor/successor queries checked against a std::set model, with the marks checked
// against the members at intervals and at the end.
//
// Bytes 0 and 1 give the bound (0..4999); each operation then takes 3 bytes: an opcode and a
// 16-bit integer reduced below the trie's size.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <vector>

#include "structures/predecessorTree.h"
#include "require.h"

using namespace tindel::detail;

namespace {

// The mark of every node v >= 2 is set exactly when its subtree holds a member; record 0 and
// the leaves' records stay clear.
void checkMarks(const predecessorTree& trie, const std::set<uint32_t>& members) {
    const uint32_t size = trie.size;
    const unsigned char* mark = trie.marks();
    std::vector<char> nonEmpty(2 * static_cast<size_t>(size), 0);
    for (uint32_t x : members) nonEmpty[size + x] = 1;
    for (uint32_t v = size - 1; v >= 1; --v) nonEmpty[v] = nonEmpty[2 * v] || nonEmpty[2 * v + 1];
    for (uint32_t v = 2; v < 2 * size; ++v)
        require((mark[v] != 0) == (nonEmpty[v] != 0), "a mark disagrees with the members");
    require(mark[0] == 0 && mark[1] == 0, "record 0 was written");
    for (uint32_t v = size; v < 2 * size; ++v)
        require(trie.nodes[v].leftNonEmpty == 0 && trie.nodes[v].rightNonEmpty == 0,
                "a leaf record is not clear");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t bound = (data[0] | static_cast<uint32_t>(data[1]) << 8) % 5000;
    predecessorTree trie(bound);
    uint32_t expectedSize = 4;
    if (bound > 0) {
        expectedSize = 1;
        while (expectedSize <= bound) expectedSize <<= 1;
    }
    require(trie.size == expectedSize, "size is not the smallest power of two above the bound");

    std::set<uint32_t> members;
    int done = 0;
    for (size_t at = 2; at + 3 <= size; at += 3) {
        const uint32_t x = (data[at + 1] | static_cast<uint32_t>(data[at + 2]) << 8) % trie.size;
        switch (data[at] % 4) {
            case 0:
                trie.insert(x);
                members.insert(x);
                break;
            case 1:
                trie.erase(x);
                members.erase(x);
                break;
            case 2: {
                const auto it = members.lower_bound(x);
                const uint32_t expected = it == members.begin() ? trie.size : *std::prev(it);
                require(trie.predecessor(x) == expected, "predecessor");
                break;
            }
            default: {
                const auto it = members.upper_bound(x);
                const uint32_t expected = it == members.end() ? trie.size : *it;
                require(trie.successor(x) == expected, "successor");
                break;
            }
        }
        if (++done % 64 == 0) checkMarks(trie, members);
    }
    checkMarks(trie, members);
    return 0;
}
