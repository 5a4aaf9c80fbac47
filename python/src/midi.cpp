// The melody of a MIDI file held in memory, as tindel-rank and midi2pitch take it. Reading the
// file is left to Python (tindel.read_midi), which raises the usual OSError subclasses.
#include "midi/midiMelody.h"

#include "arguments.h"
#include "bindings.h"

using namespace tindel::detail;

namespace py = pybind11;

namespace tindel::python {

namespace {

py::bytes midiMelodyOf(py::handle data, py::handle track, py::handle channel, py::handle highest) {
    const std::vector<std::uint8_t> bytes = toSequence(data, "data");
    const MidiChoice choice = toMidiChoice(track, channel, highest);
    std::vector<std::uint8_t> melody;
    {
        const py::gil_scoped_release unlocked;
        melody = readMidiMelody(bytes, choice);
    }
    return py::bytes(reinterpret_cast<const char*>(melody.data()), melody.size());
}

}  // namespace

void bindMidi(py::module_& module) {
    py::register_exception<MidiError>(module, "MidiError", PyExc_ValueError);
    module.attr("MidiError").attr("__module__") = "tindel";
    module.attr("MidiError").attr("__doc__") =
        "A MIDI file that is damaged, of a kind not read (only formats 0 and 1 with ticks per "
        "quarter note are), or without a note of the chosen track and channel. A ValueError.";

    module.def("_midi_melody", &midiMelodyOf, py::arg("data"), py::kw_only(),
               py::arg("track") = py::none(),
               py::arg("channel") = py::none(), py::arg("highest") = false,
               R"(_midi_melody(data, *, track=None, channel=None, highest=False)
--

The melody of the MIDI file whose bytes are data, as read_midi gives it.)");
}

}  // namespace tindel::python
