// Turning Python arguments into what the library takes. Every function here needs the GIL and
// raises TypeError or ValueError (as pybind11 exceptions) whose message starts with the name of
// the argument, so that the caller sees which one was wrong.
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <tindel/tindel.h>

#include "midi/midiMelody.h"

namespace tindel::python {

// The symbols of value, copied, so that the computation that follows may run without the GIL
// while other threads change the Python object. value may be bytes, bytearray, a memoryview or
// a one-dimensional numpy array or other buffer of integers, or any sequence of ints, each
// 0..255. name is how messages call the argument ("a", "choices[3]").
std::vector<std::uint8_t> toSequence(pybind11::handle value, const std::string& name);

// Every sequence of the iterable values (a list, a tuple, a 2-D uint8 array's rows...), each
// converted as toSequence does and named name[i].
std::vector<std::vector<std::uint8_t>> toSequences(pybind11::handle values,
                                                   const std::string& name);

// Views of sequences, for the library functions that take a span of them. The views point into
// sequences, which must outlive them.
std::vector<Sequence> viewsOf(const std::vector<std::vector<std::uint8_t>>& sequences);

// The method called value ("dense", "sparse", "sparsefast", "bitparallel"), which must be one of
// those the function offers; function names the Python function in the message.
Method toMethod(pybind11::handle value, std::string_view function,
                const std::vector<Method>& offered);

// The measure called value ("global", "normalized", "local", "occurrences").
Measure toMeasure(pybind11::handle value);

// The whole number value, which must be an int (not a float or a str) from low to high.
long long toInteger(pybind11::handle value, const std::string& name, long long low, long long high);

// None as nothing, else toInteger.
std::optional<long long> toOptionalInteger(pybind11::handle value, const std::string& name,
                                           long long low, long long high);

// The thread count of workers: -1 for every core (0 for the library), or a positive count.
int toWorkers(pybind11::handle value);

// The k of the occurrences measure: required (any int; a negative one counts nothing) for it,
// refused (None only) for the others.
int toK(pybind11::handle value, Measure measure);

// The MIDI choice of read_midi, read_collection and collect: track (1 to 65535) and channel
// (1 to 16), each an int or None, and highest, a bool.
detail::MidiChoice toMidiChoice(pybind11::handle track, pybind11::handle channel,
                                pybind11::handle highest);

}  // namespace tindel::python
