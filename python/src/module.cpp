// The extension module tindel._tindel; the package tindel (python/tindel) re-exports it.
#include "bindings.h"

PYBIND11_MODULE(_tindel, module) {
    // Each docstring starts with its own signature line, which help() and inspect.signature
    // read, in place of pybind11's, which would show every argument as `object`.
    pybind11::options options;
    options.disable_function_signatures();

    module.doc() = "The compiled part of the tindel package (import tindel instead).";
    module.attr("__version__") = TINDEL_VERSION;
    tindel::python::bindSequences(module);
    tindel::python::bindDistances(module);
    tindel::python::bindRanking(module);
    tindel::python::bindAlignments(module);
    tindel::python::bindMidi(module);
    tindel::python::bindCollection(module);
    tindel::python::bindFiles(module);
}
