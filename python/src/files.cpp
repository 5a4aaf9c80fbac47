// Melodies typed as notes, and collections of melody files read by tindel-rank's rules: the
// folder walk, which files are melodies, MIDI or raw pitch bytes. Files are read without the
// GIL; the Python code (tindel.read_collection) names the items and issues the warnings.
#include "files/collection.h"
#include "files/melodyFile.h"
#include "midi/noteNames.h"

#include "arguments.h"
#include "bindings.h"

namespace py = pybind11;

namespace tindel::python {

namespace {

py::bytes notesOf(py::handle text) {
    if (!PyUnicode_Check(text.ptr()))
        throw py::type_error(std::string("text: expected a str, got ") +
                             Py_TYPE(text.ptr())->tp_name);
    std::vector<std::uint8_t> melody;
    try {
        melody = detail::parseNotes(text.cast<std::string>());
    } catch (const detail::NoteError& error) {
        throw py::value_error(std::string("text: ") + error.what());
    }
    return py::bytes(reinterpret_cast<const char*>(melody.data()), melody.size());
}

// What a walk found: the melodies with their paths in the order walked, one line per path
// passed over, file that gives no melody or file whose melody was read despite a fault, and
// the number of files that the extensions left out.
struct Found {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> melodies;
    struct Passed {
        std::string path, reason;
        bool kept;  // the melody was read all the same
    };
    std::vector<Passed> skipped;
    std::size_t leftOut = 0;
};

Found readFiles(const std::vector<std::string>& roots, const std::vector<std::string>& only,
                const detail::MidiChoice& choice) {
    Found found;
    detail::CollectionWalk walk;
    walk.roots = roots;
    walk.only = only;
    const detail::SkipEntry skip = [&](const std::string& path, const std::string& reason) {
        found.skipped.push_back({path, reason, false});
    };
    // The limits of tindel-rank on one thread: the melodies are kept, so each may take its share.
    detail::MelodyLimits limits;
    limits.maxNotes = detail::defaultMaxNotes(1, detail::machineMemory());
    while (const std::optional<std::string> path = detail::nextFile(walk, skip)) {
        try {
            detail::MelodyFile file = detail::readMelodyFile(*path, choice, limits);
            if (!file.warning.empty()) found.skipped.push_back({*path, file.warning, true});
            found.melodies.emplace_back(*path, std::move(file.melody));
        } catch (const detail::MelodyError& error) {
            skip(*path, error.what());
        }
    }
    found.leftOut = walk.leftOut;
    return found;
}

py::tuple readCollectionOf(py::handle roots, py::handle ext, py::handle track, py::handle channel,
                           py::handle highest) {
    std::vector<std::string> paths;
    for (const py::handle root : roots) {
        if (!PyBytes_Check(root.ptr())) throw py::type_error("roots: expected a list of bytes");
        paths.emplace_back(PyBytes_AS_STRING(root.ptr()),
                           static_cast<std::size_t>(PyBytes_GET_SIZE(root.ptr())));
    }
    std::vector<std::string> only;
    if (!ext.is_none()) {
        try {
            if (!PyUnicode_Check(ext.ptr()))
                throw py::type_error(std::string("ext: expected a str or None, got ") +
                                     Py_TYPE(ext.ptr())->tp_name);
            only = detail::parseExtensions(ext.cast<std::string>());
        } catch (const std::invalid_argument& error) {
            throw py::value_error(std::string("ext: ") + error.what());
        }
    }
    const detail::MidiChoice choice = toMidiChoice(track, channel, highest);
    Found found;
    {
        const py::gil_scoped_release unlocked;
        found = readFiles(paths, only, choice);
    }
    py::list melodies, skipped;
    for (const auto& [path, melody] : found.melodies)
        melodies.append(py::make_tuple(
            py::bytes(path),
            py::bytes(reinterpret_cast<const char*>(melody.data()), melody.size())));
    for (const Found::Passed& passed : found.skipped)
        skipped.append(py::make_tuple(py::bytes(passed.path), py::str(passed.reason), passed.kept));
    return py::make_tuple(melodies, skipped, found.leftOut);
}

}  // namespace

void bindFiles(py::module_& module) {
    module.def("notes", &notesOf, py::arg("text"),
               R"(notes(text)
--

The melody typed in text as pitch bytes: note names or MIDI note numbers 0..127, separated by
blanks or commas. A name is a letter A to G (either case), an optional # or b and an octave,
with C4 = 60 (so A4 = 69, Bb3 = 58), as tindel-rank --notes reads them.

    >>> tindel.notes("E4 G4 A4 72")
    b'@CEH'

Raises ValueError naming the first token that is neither, or when text holds no note.)");

    module.def("_read_collection", &readCollectionOf, py::arg("roots"), py::arg("ext"),
               py::arg("track"), py::arg("channel"), py::arg("highest"),
               R"(_read_collection(roots, ext, track, channel, highest)
--

The files of roots (paths as bytes) walked and read by tindel-rank's rules, as the tuple
([(path, melody)], [(path, reason, kept)], left_out) of paths as bytes, kept true when the
melody was read despite the fault. Under tindel.read_collection.)");
}

}  // namespace tindel::python
