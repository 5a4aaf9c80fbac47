// The alignments of the public API, global and local, and the drawing of a global one, as
// tindel-rank's page draws it. Arguments are converted with the GIL held; the alignment and the
// drawing are computed without it.
#include <climits>

#include "api/cancellable.h"
#include "arguments.h"
#include "bindings.h"
#include "interrupt.h"
#include "render/alignmentSvg.h"

using namespace tindel::detail;

namespace py = pybind11;

namespace tindel::python {

namespace {

// (distance, transposition, [(i, j), ...]) as the Python functions return it.
py::tuple toTuple(const Alignment& alignment) {
    py::list pairs(alignment.pairs.size());
    for (std::size_t i = 0; i < alignment.pairs.size(); ++i)
        pairs[i] = py::make_tuple(alignment.pairs[i].first, alignment.pairs[i].second);
    return py::make_tuple(alignment.distance, alignment.transposition, pairs);
}

// The global alignment of a and b under transposition, or under the best one when it is None;
// Ctrl-C stops it.
Alignment alignmentOf(Sequence a, Sequence b, std::optional<long long> transposition) {
    const std::optional<int> t =
        transposition ? std::optional<int>(static_cast<int>(*transposition)) : std::nullopt;
    return interruptible(static_cast<double>(a.size()) * static_cast<double>(b.size()),
                         [&](const detail::Cancel& cancel) { return detail::align(a, b, t, cancel); });
}

py::tuple alignOf(py::handle a, py::handle b, py::handle transposition) {
    const std::vector<std::uint8_t> first = toSequence(a, "a"), second = toSequence(b, "b");
    const std::optional<long long> shift =
        toOptionalInteger(transposition, "transposition", INT_MIN, INT_MAX);
    return toTuple(alignmentOf(first, second, shift));
}

// The local alignment of pattern in text; Ctrl-C stops it.
Alignment localAlignmentOf(Sequence pattern, Sequence text) {
    return interruptible(
        static_cast<double>(pattern.size()) * static_cast<double>(text.size()),
        [&](const detail::Cancel& cancel) { return detail::alignLocal(pattern, text, cancel); });
}

py::tuple alignLocalOf(py::handle pattern, py::handle text) {
    const std::vector<std::uint8_t> needle = toSequence(pattern, "pattern"),
                                    haystack = toSequence(text, "text");
    return toTuple(localAlignmentOf(needle, haystack));
}

// The drawing spans every pitch between the lowest and the highest drawn, so a transposition
// is taken only where a note can match: beyond +-255 the strips would be far apart and empty of
// pairs, and the drawing as tall as the distance between them.
// With local, the local alignment of a as the pattern and b as the text, drawn as such.
py::str alignmentSvgOf(py::handle a, py::handle b, py::handle transposition, bool local) {
    const std::vector<std::uint8_t> first = toSequence(a, local ? "pattern" : "a"),
                                    second = toSequence(b, local ? "text" : "b");
    const std::optional<long long> shift =
        toOptionalInteger(transposition, "transposition", -255, 255);
    const Alignment alignment =
        local ? localAlignmentOf(first, second) : alignmentOf(first, second, shift);
    std::string svg;
    {
        const py::gil_scoped_release unlocked;
        svg = alignmentSvg(first, second, alignment, local);
    }
    return py::str(svg);
}

}  // namespace

void bindAlignments(py::module_& module) {
    module.def("align", &alignOf, py::arg("a"), py::arg("b"), py::kw_only(),
               py::arg("transposition") = py::none(),
               R"(align(a, b, *, transposition=None)
--

Which notes match: an optimal alignment of a + t with b as the tuple
(distance, transposition, pairs). pairs is a list of (i, j), 0-based positions of a and b with
a[i] + t == b[j], increasing in both, as many as the longest common subsequence of a + t and b
has, so distance == len(a) + len(b) - 2 * len(pairs), the indel distance of a + t and b.

a, b: sequences as for indel_distance.
transposition: the t of a + t, an int (beyond -255..255 nothing matches); None (the default)
    takes the one of transposition_invariant_distance, so that distance is d_ID^t(a, b).

Memory grows with len(a) + len(b) only. Raises TypeError or ValueError, naming the argument,
for anything else.)");

    module.def("align_local", &alignLocalOf, py::arg("pattern"), py::arg("text"),
               R"(align_local(pattern, text)
--

Where pattern sits in text: the tuple (distance, transposition, pairs) of the local measure of
extract and cdist, the least indel distance between pattern + t and any passage of text (the
empty one included, so at most len(pattern)) over every t, and the pairs (i, j) that align
pattern + t with that passage, 0-based and increasing in both. The passage runs from the first
pair's j to the last one's, so distance == len(pattern) + (last j - first j + 1) -
2 * len(pairs); with no pairs the distance is len(pattern) and the transposition 0. Ties go to
the least absolute t (the lower one on a tie), then the passage that ends first, then the
shortest.

pattern, text: sequences as for indel_distance.)");

    module.def("_alignment_svg", &alignmentSvgOf, py::arg("a"), py::arg("b"),
               py::kw_only(), py::arg("transposition") = py::none(), py::arg("local") = false,
               R"(_alignment_svg(a, b, *, transposition=None, local=False)
--

The drawing of align(a, b, transposition) as the text of one <svg> element, the one of
tindel-rank's page; transposition from -255 to 255, or None. With local, the drawing of
align_local(a, b) (transposition None). Under tindel.svg and tindel.svg_local.)");
}

}  // namespace tindel::python
