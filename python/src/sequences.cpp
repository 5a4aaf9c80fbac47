// The argument conversion itself, for the Python code of the package (tindel.dask checks and
// packs its sequences with it before sending them to the cluster).
#include "arguments.h"
#include "bindings.h"

namespace py = pybind11;

namespace tindel::python {

namespace {

py::bytes asBytes(py::handle value, py::handle name) {
    if (!PyUnicode_Check(name.ptr())) throw py::type_error("name: expected a str");
    const std::vector<std::uint8_t> symbols = toSequence(value, name.cast<std::string>());
    return py::bytes(reinterpret_cast<const char*>(symbols.data()), symbols.size());
}

}  // namespace

void bindSequences(py::module_& module) {
    module.def("_as_bytes", &asBytes, py::arg("value"), py::arg("name"),
               R"(_as_bytes(value, name)
--

value as bytes, converted as every function of tindel converts a sequence argument; the
TypeError or ValueError for a value that is not a sequence of symbols names it name.)");
}

}  // namespace tindel::python
