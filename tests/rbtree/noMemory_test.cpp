// Insertion when the node pool cannot grow. The pool takes its memory from the non-throwing
// operator new while it is small and from mmap and mremap once it is larger; this program
// replaces all three by versions that can be told to fail (the mapping calls otherwise make the
// system call themselves).
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <new>
#include <vector>

#include "rbtree/redBlackTree.h"
#include "treeChecker.h"

using namespace tindel::detail;

namespace {
bool failAllocations = false;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    if (failAllocations) return nullptr;
    try {
        return ::operator new(size);  // pairs with the operator delete the pool calls
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

extern "C" void* mmap(void* address, size_t length, int protection, int flags, int fd,
                      off_t offset) noexcept {
    if (failAllocations) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(syscall(SYS_mmap, address, length, protection, flags, fd, offset));
}

extern "C" void* mremap(void* old, size_t oldLength, size_t newLength, int flags, ...) noexcept {
    if (failAllocations) {
        errno = ENOMEM;
        return MAP_FAILED;
    }
    void* target = nullptr;
    if (flags & MREMAP_FIXED) {
        va_list more;
        va_start(more, flags);
        target = va_arg(more, void*);
        va_end(more);
    }
    return reinterpret_cast<void*>(syscall(SYS_mremap, old, oldLength, newLength, flags, target));
}

namespace {

int insertKey(redBlackTree& tree, keyType key, int value) {
    recType rec{value, INT_MAX, INT_MAX};
    return tree.insertNode(key, &rec);
}

// Nodes a pool holds after `steps` growth steps, the sentinel included: one page, doubling to
// 4 MiB, then 2 MiB more per step.
int64_t nodesAfterSteps(int steps) {
    int64_t bytes = 0;
    for (int s = 0; s < steps; ++s) bytes = bytes == 0 ? 4096 : bytes < (4 << 20) ? 2 * bytes : bytes + (2 << 20);
    return bytes / static_cast<int64_t>(sizeof(nodeType));
}

TEST(RedBlackTreeMemory, AFailedPoolStepLeavesTheTreeUnchanged) {
    // The first step, a later heap step, the last heap step (to 4 MiB), the step from the heap
    // into a mapping (the first beyond the doubling), and a step that enlarges the mapping.
    for (const int failingStep : {1, 2, 11, 12, 13}) {
        SCOPED_TRACE("pool step " + std::to_string(failingStep));
        redBlackTree tree;
        const int64_t fitting = failingStep == 1 ? 0 : nodesAfterSteps(failingStep - 1) - 1;
        for (int i = 0; i < fitting; ++i) ASSERT_EQ(insertKey(tree, {i, 0}, -i), rbOk);
        recType rec;
        if (fitting > 0) {
            ASSERT_EQ(tree.find({0, 0}, &rec), rbOk);
        }
        const uint32_t found = tree.lastFound;

        failAllocations = true;
        const int status = insertKey(tree, {static_cast<int>(fitting), 0}, -1000);
        // A duplicate needs no node, so it is still answered as such.
        const int duplicate = fitting > 0 ? insertKey(tree, {0, 0}, -1000) : rbKeyExists;
        failAllocations = false;
        EXPECT_EQ(status, rbNoMemory);
        EXPECT_EQ(duplicate, rbKeyExists);
        EXPECT_EQ(tree.lastFound, found);
        EXPECT_EQ(countNodes(tree), fitting);
        EXPECT_EQ(checkTree(tree), "");
        EXPECT_EQ(tree.rangeMin({0, 0}, {INT_MAX, 0}), fitting > 0 ? -(fitting - 1) : INT_MAX);

        if (fitting > 0) {
            // A released node is reused without growing the pool.
            EXPECT_EQ(tree.deleteNode({0, 0}), rbOk);
            failAllocations = true;
            EXPECT_EQ(insertKey(tree, {static_cast<int>(fitting), 0}, -1000), rbOk);
            failAllocations = false;
            EXPECT_EQ(checkTree(tree), "");
        }
        EXPECT_EQ(insertKey(tree, {static_cast<int>(fitting) + 1, 0}, -10000000), rbOk);
        EXPECT_EQ(tree.rangeMin({0, 0}, {INT_MAX, 0}), -10000000);
        EXPECT_EQ(checkTree(tree), "");
        tree.makeEmpty();
    }
}

}  // namespace
