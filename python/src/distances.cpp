// The distances and the search of the public API. Each function converts its arguments with
// the GIL held, then computes without it, so that other Python threads run meanwhile.
#include <pybind11/stl.h>

#include <climits>

#include "api/cancellable.h"
#include "arguments.h"
#include "bindings.h"
#include "interrupt.h"

namespace py = pybind11;

namespace tindel::python {

namespace {

// The lists given to toMethod as the choices open to each function. They must agree with the
// methods named in the docstrings below; this one serves indel_distance and
// transposition_invariant_distance.
const std::vector<Method> everyMethod{Method::dense, Method::sparse, Method::sparseFast,
                                      Method::bitParallel};
// For gap_limited_distance, whose default is therefore 'sparse' and not the 'bitparallel' of the
// others.
const std::vector<Method> denseOrSparse{Method::dense, Method::sparse};
// For search, which does without sparseFast.
const std::vector<Method> searchMethods{Method::bitParallel, Method::dense, Method::sparse};

int indelDistanceOf(py::handle a, py::handle b, py::handle method) {
    // The symbols are copied into vectors, so the computation doesn't depend on a Python buffer
    // that another thread could change once the GIL is released. a is converted before b, so when
    // both are bad the error names a.
    const std::vector<std::uint8_t> first = toSequence(a, "a"), second = toSequence(b, "b");
    const Method chosen = toMethod(method, "indel_distance", everyMethod);
    // Released after the last use of a Python object. The guard retakes the GIL as the function
    // ends, by return or exception, before pybind11 makes the Python result.
    const py::gil_scoped_release unlocked;
    // For 1 2 3 and 2 3 4 the longest common subsequence has 2 symbols, so the result is 3 + 3 - 2
    // * 2 = 2.
    return indelDistance(first, second, chosen);
}

// An empty optional becomes None in Python, through pybind11/stl.h.
std::optional<int> gapLimitedDistanceOf(py::handle a, py::handle b, py::handle alpha,
                                        py::handle method) {
    const std::vector<std::uint8_t> first = toSequence(a, "a"), second = toSequence(b, "b");
    // The bounds given to toInteger are those of int, so the cast loses nothing. Negative values
    // are let through, since the function has an answer for them: None.
    const int limit = static_cast<int>(toInteger(alpha, "alpha", INT_MIN, INT_MAX));
    const Method chosen = toMethod(method, "gap_limited_distance", denseOrSparse);
    const py::gil_scoped_release unlocked;
    return gapLimitedDistance(first, second, limit, chosen);
}

std::pair<int, int> transpositionInvariantDistanceOf(py::handle a, py::handle b,
                                                     py::handle method) {
    const std::vector<std::uint8_t> first = toSequence(a, "a"), second = toSequence(b, "b");
    const Method chosen = toMethod(method, "transposition_invariant_distance", everyMethod);
    const py::gil_scoped_release unlocked;
    // For 60 62 64 and 62 64 66 a shift of 2 makes the sequences equal, so the tuple is (0, 2).
    const TranspositionResult result = transpositionInvariantDistance(first, second, chosen);
    return {result.distance, result.transposition};
}

std::vector<std::tuple<std::size_t, int, int>> searchOf(py::handle pattern, py::handle text,
                                                        py::handle k, py::handle method) {
    const std::vector<std::uint8_t> needle = toSequence(pattern, "pattern"),
                                    haystack = toSequence(text, "text");
    const int limit = static_cast<int>(toInteger(k, "k", INT_MIN, INT_MAX));
    const Method chosen = toMethod(method, "search", searchMethods);
    // No GIL release here, unlike in the functions above: interruptible needs the GIL on entry and
    // releases it itself. The work is estimated as a product of doubles: a pattern of 50 symbols
    // in a text of 1000 gives 50000 and stays on the calling thread, one of 100 gives 100000 and
    // runs on its own thread, where Ctrl-C can stop it.
    const std::vector<Occurrence> found = interruptible(
        static_cast<double>(needle.size()) * static_cast<double>(haystack.size()),
        [&](const detail::Cancel& cancel) {
            // The lambda may use the local vectors by reference, because interruptible joins its
            // thread before it returns or throws.
            return detail::searchOccurrences(needle, haystack, limit, chosen, cancel);
        });
    std::vector<std::tuple<std::size_t, int, int>> ends;
    ends.reserve(found.size());
    // The GIL is held again here. The fields go in the order the docstring promises, which callers
    // unpack by position.
    for (const Occurrence& each : found)
        ends.emplace_back(each.end, each.transposition, each.distance);
    return ends;
}

}  // namespace

void bindDistances(py::module_& module) {
    // The default is made a Python str and passes through toMethod like a caller's own value, so
    // it must be one of the names in everyMethod.
    module.def("indel_distance", &indelDistanceOf, py::arg("a"), py::arg("b"),
               py::kw_only(), py::arg("method") = "bitparallel",
               R"(indel_distance(a, b, *, method='bitparallel')
--

The indel distance d_ID(a, b): the least number of symbols to delete from a and insert into
it to obtain b, that is len(a) + len(b) - 2 * (the longest common subsequence).

a, b: bytes, bytearray, memoryview, a one-dimensional numpy array of integers, or any
    sequence of ints 0..255.
method: 'dense', 'sparse', 'sparsefast' or 'bitparallel' (the fastest); all give the same
    result.

Raises TypeError or ValueError, naming the argument, for anything else.)");

    module.def("gap_limited_distance", &gapLimitedDistanceOf, py::arg("a"), py::arg("b"),
               py::arg("alpha"), py::kw_only(), py::arg("method") = "sparse",
               R"(gap_limited_distance(a, b, alpha, *, method='sparse')
--

The gap-limited indel distance d_ID^alpha(a, b): the indel distance counted over only those
alignments that leave at most alpha symbols of a and at most alpha of b unmatched before the
first matched pair, between two consecutive ones and after the last. None when no alignment
keeps within alpha (always so for a negative alpha).

a, b: sequences as for indel_distance.
alpha: an int.
method: 'dense' or 'sparse'; both give the same result.)");

    module.def("transposition_invariant_distance", &transpositionInvariantDistanceOf, py::arg("a"),
               py::arg("b"), py::kw_only(), py::arg("method") = "bitparallel",
               R"(transposition_invariant_distance(a, b, *, method='bitparallel')
--

The transposition-invariant distance d_ID^t(a, b), the least indel distance between a + t (t
added to every symbol, without wrapping around) and b over every t, as the tuple
(distance, transposition). Among the transpositions that reach the distance, the one of least
absolute value, the lower one on a tie. When a or b is empty: (len(a) + len(b), 0).

a, b: sequences as for indel_distance.
method: 'dense', 'sparse', 'sparsefast' or 'bitparallel' (the fastest); all give the same
    result.)");

    // For the pattern 60 62, the text 10 65 67 and k = 0 the list is [(3, 5, 0)]: the passage 65
    // 67 ends at 3 and equals the pattern raised by 5.
    module.def("search", &searchOf, py::arg("pattern"), py::arg("text"), py::arg("k"),
               py::kw_only(), py::arg("method") = "bitparallel",
               R"(search(pattern, text, k, *, method='bitparallel')
--

The approximate occurrences of pattern in text under every transposition: a list of
(end, transposition, distance), one per end position of text (1 to len(text), increasing) at
which a passage of text ends that lies within indel distance k of pattern + t for some t under
which a symbol of pattern matches one of text. distance is the least such indel distance at
that end and transposition its t (least absolute value, the lower on a tie).

pattern, text: sequences as for indel_distance.
k: an int, the largest distance that counts (below 0 nothing does: an empty list).
method: 'dense' counts every passage, the empty one included (so for k >= len(pattern) every
    end occurs, and an empty pattern occurs at every end at t = 0 for k >= 0); 'sparse' only
    passages holding a matched pair. They agree for k < len(pattern). 'bitparallel' (the
    fastest) gives what 'dense' gives.)");
}

}  // namespace tindel::python
