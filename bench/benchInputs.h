// Inputs and counters shared by the benchmarks: random sequences from a fixed seed, so that two
// runs compare, and per-item figures, so that sizes compare.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <random>
#include <vector>

#include "matches/allTranspositionLists.h"
#include "structures/distanceTable.h"
#include "transpositions/slots.h"

// Sequence buffers A and B of `length` symbols each from 0..alphabet-1 (0 on both sides).
struct Sequences {
    int m, n, symbols;
    std::vector<unsigned char> A, B;
    Sequences(int length, int alphabet)
        : m(length), n(length), symbols(alphabet), A(length + 2, 0), B(length + 2, 0) {
        std::mt19937 random(977);
        std::uniform_int_distribution<int> symbol(0, alphabet - 1);
        for (int i = 1; i <= m; ++i) A[i] = static_cast<unsigned char>(symbol(random));
        for (int j = 1; j <= n; ++j) B[j] = static_cast<unsigned char>(symbol(random));
    }
};

// The sequences with their 513 match lists and a distance table of m + 2 rows of n + 2 ints.
struct AllTranspositions : Sequences {
    std::vector<tindel::detail::matchList> Mt;
    tindel::detail::matchingTranspositions matching;
    int computed = 0;  // slots that hold a match
    tindel::detail::distanceTable table;

    AllTranspositions(int length, int alphabet)
        : Sequences(length, alphabet),
          Mt(tindel::detail::transpositionSlots),
          table(length + 2, length + 2) {
        tindel::detail::preProcessAllTranspositions(A.data(), B.data(), m, n, Mt.data());
        matching = tindel::detail::matchingOf(Mt.data());
        for (bool holds : matching) computed += holds;
    }
    ~AllTranspositions() {
        tindel::detail::releaseMatchLists(Mt.data(), tindel::detail::transpositionSlots);
    }
    AllTranspositions(const AllTranspositions&) = delete;
    AllTranspositions& operator=(const AllTranspositions&) = delete;
};

// The inputs of one size and alphabet, kept between calls: the lists of 8,000-byte inputs take
// 1 GB and a second to build, and the framework calls a benchmark several times while it settles
// the iteration count. The old inputs go before the new ones are built.
template <typename Inputs>
Inputs& keptInputs(const benchmark::State& state) {
    static std::unique_ptr<Inputs> kept;
    const int length = static_cast<int>(state.range(0));
    const int symbols = static_cast<int>(state.range(1));
    if (!kept || kept->m != length || kept->symbols != symbols) {
        kept.reset();
        kept.reset(new Inputs(length, symbols));
    }
    return *kept;
}

// Reports the time per item under name (shown with its unit, e.g. 0.6ns), for items handled per
// iteration.
inline void perItemCounter(benchmark::State& state, const char* name, double items) {
    state.counters[name] = benchmark::Counter(
        items, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
