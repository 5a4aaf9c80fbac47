// The parts of the extension module tindel._tindel, each adding its functions to the module.
#pragma once

#include <pybind11/pybind11.h>

namespace tindel::python {

// indel_distance, gap_limited_distance, transposition_invariant_distance, search: the public
// API of include/tindel/tindel.h.
void bindDistances(pybind11::module_& module);

// extract and cdist: the ranking library that tindel-rank runs.
void bindRanking(pybind11::module_& module);

// align and align_local, the alignments of the public API, and _alignment_svg, the drawing
// of render/alignmentSvg.h (under tindel.svg, written in Python, in tindel/__init__.py).
void bindAlignments(pybind11::module_& module);

// _as_bytes: a sequence argument converted as every function converts it, for the Python code.
void bindSequences(pybind11::module_& module);

// notes, the melodies typed as note names, and _read_collection, the melodies of files and
// folders read as tindel-rank reads them (under read_collection, in tindel/__init__.py).
void bindFiles(pybind11::module_& module);

// MidiError and _midi_melody, under read_midi (written in Python, in tindel/__init__.py).
void bindMidi(pybind11::module_& module);

// CollectionError, _Collection (under tindel.Collection) and _collect (under tindel.collect):
// collections in tindel-collect's databases.
void bindCollection(pybind11::module_& module);

}  // namespace tindel::python
