// tindel k alpha fileA fileB: compares two byte sequences by indel distance, gap-limited indel
// distance, transposition-invariant distance and approximate search, each by several algorithms,
// and reports every result with its user CPU time. Exit status 1 after a run or a usage error,
// 2 when a file cannot be read, memory runs out or the report cannot be written.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>

#include "allTranspositionsBlock.h"
#include "globals.h"
#include "memoryCheck.h"
#include "operands.h"
#include "text/printablePath.h"
#include "readFile.h"
#include "reportOutput.h"
#include "singleTranspositionBlock.h"
#include "stopwatch.h"

using namespace tindel::detail;

namespace {

int run(char** argv) {
    const int k = parseOperand(argv[1]);
    const int alpha = parseOperand(argv[2]);
    int m = 0;
    int n = 0;
    // The sequence buffers live until the end of the run, whichever way it ends; the files are
    // closed once read.
    sequenceBuffer bufferA, bufferB;
    {
        inputFile fileA = openInput(argv[3]);
        inputFile fileB = openInput(argv[4]);
        // Regular files tell their sizes, and a pipe how much it has delivered so far: a run that
        // cannot fit is refused before either file is read, or once a pipe has given too much.
        checkMemory(leastPeakMemory(fileA.size, fileB.size));
        bufferA = readFile(fileA, &m,
                           [&](int64_t read) { checkMemory(leastPeakMemory(read, fileB.size)); });
        bufferB = readFile(fileB, &n, [&](int64_t read) { checkMemory(leastPeakMemory(m, read)); });
    }
    const unsigned char* A = bufferA.get();
    const unsigned char* B = bufferB.get();
    checkMemory(peakMemoryEstimate(A, B, m, n));

    std::printf("|A|=%d,|B|=%d\n", m, n);
    flushReport();

    startclock();
    const long long matches = preProcess(A, B, m, n, &M, Sigma, 0);
    const int preprocessingTime = stopclock();
    std::printf("|M|=%lld\n", matches);
    flushReport();

    distanceTable table = compareSingleTransposition(A, B, m, n, alpha, preprocessingTime);

    compareAllTranspositions(A, B, m, n, k, table.rows());

    closeReport();
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The trees of a sweep take their pools of up to 4 MiB from the heap, one tree after the
    // other: blocks of that size stay on the heap, and the heap keeps what they leave free, so
    // that the next tree takes over pages already cleared instead of faulting in fresh ones.
    mallopt(M_MMAP_THRESHOLD, 8 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    try {
        if (argc != 5) {
            // An empty argument vector (the kernel may pass argc 0, or an empty argv[0]) still
            // gets a name.
            const bool named = argc > 0 && argv[0] != nullptr && argv[0][0] != '\0';
            std::printf("Syntax: %s k alpha fileA fileB\n",
                        named ? printablePath(argv[0]).c_str() : "tindel");
            try {
                closeReport();
            } catch (const reportWriteError& error) {
                // No report was begun: what failed is the usage line.
                std::fprintf(stderr, "tindel: cannot write the usage line: %s\n", error.what());
                return 2;
            }
            return 1;
        }
        return run(argv);
    } catch (const reportWriteError& error) {
        std::fprintf(stderr, "tindel: cannot write the report: %s\n", error.what());
    } catch (const std::bad_alloc&) {
        std::fflush(stdout);
        std::fprintf(stderr, "tindel: out of memory\n");
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "tindel: %s\n", error.what());
    }
    return 2;
}
