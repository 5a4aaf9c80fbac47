// tindel k alpha fileA fileB: compares two byte sequences by indel distance, gap-limited indel
// distance, transposition-invariant distance and approximate search, each by several algorithms,
// and reports every result with its user CPU time. Exit status 1 after a run or a usage error,
// 2 when a file cannot be read or memory runs out.
#include <cstdio>
#include <exception>
#include <memory>
#include <new>

#include "allTranspositionsBlock.h"
#include "globals.h"
#include "memoryCheck.h"
#include "operands.h"
#include "readFile.h"
#include "singleTranspositionBlock.h"
#include "stopwatch.h"

namespace {

int run(char** argv) {
    const int k = parseOperand(argv[1]);
    const int alpha = parseOperand(argv[2]);
    int m = 0;
    int n = 0;
    // The sequence buffers live until the end of the run, whichever way it ends.
    const std::unique_ptr<unsigned char[]> bufferA(readFile(argv[3], &m));
    const std::unique_ptr<unsigned char[]> bufferB(readFile(argv[4], &n));
    const unsigned char* A = bufferA.get();
    const unsigned char* B = bufferB.get();

    const long long needed = peakMemoryEstimate(A, B, m, n);
    const long long available = physicalMemory();
    if (available > 0 && needed > available) {
        std::fprintf(stderr,
                     "tindel: the run needs about %lld bytes of memory, the machine has %lld\n",
                     needed, available);
        return 2;
    }

    std::printf("|A|=%d,|B|=%d\n", m, n);
    std::fflush(stdout);

    startclock();
    const long long matches = preProcess(A, B, m, n, &M, Sigma, 0);
    const int preprocessingTime = stopclock();
    std::printf("|M|=%lld\n", matches);
    std::fflush(stdout);

    distanceTable table = compareSingleTransposition(A, B, m, n, alpha, preprocessingTime);

    compareAllTranspositions(A, B, m, n, k, table.rows());

    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        // An empty argument vector (the kernel may pass argc 0, or an empty argv[0]) still
        // gets a name.
        const bool named = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
        std::printf("Syntax: %s k alpha fileA fileB\n", named ? argv[0] : "tindel");
        return 1;
    }
    try {
        return run(argv);
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "tindel: out of memory\n");
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "tindel: %s\n", error.what());
    }
    return 2;
}
