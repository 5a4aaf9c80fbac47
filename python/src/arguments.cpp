/*
 * Converts Python arguments into the C++ values the library works on, and reports a bad one by
 * throwing the matching Python exception. Sequences enter through toSequence, which sends buffers
 * to fromBuffer, where elementType and elementValue decode each element, and other sequences to
 * fromItems; both copy into a new vector and check 0..255. Whole numbers with a range, such as k,
 * the worker count and the MIDI track, go through toInteger, and names through toName. Nothing is
 * kept between calls, but the GIL must be held throughout.
 */
#include "arguments.h"

#include <bit>
#include <cctype>
#include <climits>
#include <cstring>

namespace py = pybind11;

namespace tindel::python {

namespace {

const char* const sequenceKinds =
    "bytes, bytearray, memoryview, a numpy uint8 array or a sequence of ints 0..255";

std::string typeName(py::handle value) { return Py_TYPE(value.ptr())->tp_name; }

// str(value)
std::string text(py::handle value) { return std::string(py::str(value)); }

// Being noreturn, the two helpers let callers such as toSequence and toMethod end on them without
// a return value.
[[noreturn]] void typeError(const std::string& message) { throw py::type_error(message); }
[[noreturn]] void valueError(const std::string& message) { throw py::value_error(message); }

// value comes as text because fromItems may have to report a Python int too large for any C++
// integer. For index 3 of a the message reads "a[3] is 300, not in 0..255".
[[noreturn]] void outOfRange(const std::string& name, std::size_t index, const std::string& value) {
    valueError(name + "[" + std::to_string(index) + "] is " + value + ", not in 0..255");
}

// Releases a buffer obtained with PyObject_GetBuffer when the scope ends.
struct BufferView {
    Py_buffer view{};
    // The flags ask for strides and a format and accept read-only memory, so bytes qualifies. If
    // the request fails the constructor throws, the destructor never runs, and there is no buffer
    // to release.
    explicit BufferView(py::handle value) {
        if (PyObject_GetBuffer(value.ptr(), &view, PyBUF_RECORDS_RO) != 0)
            throw py::error_already_set();
    }
    ~BufferView() { PyBuffer_Release(&view); }
    // A copy would release the same view a second time.
    BufferView(const BufferView&) = delete;
    BufferView& operator=(const BufferView&) = delete;
};

// How the elements of a buffer are stored, from its struct-module format ("B", "<i4"...).
struct ElementType {
    // Stays false for every format that elementType does not recognise, which makes fromBuffer
    // refuse the buffer.
    bool integer = false;
    bool isSigned = false;
    bool swapped = false;  // stored in the byte order opposite to this machine's
};

// Takes only byte order, integerness and sign from the format; a null format means "B". For
// example, ">h" on a little-endian machine gives a signed integer with swapped set, while "@", "="
// or no prefix leaves the native order.
ElementType elementType(const char* format) {
    ElementType type;
    std::string_view code = format == nullptr ? "B" : format;
    if (!code.empty() && std::string_view("@=<>!").find(code.front()) != std::string_view::npos) {
        const char order = code.front();
        code.remove_prefix(1);
        const bool little = std::endian::native == std::endian::little;
        type.swapped = (order == '<' && !little) || ((order == '>' || order == '!') && little);
    }
    // A repeat count or a structured format leaves more than one character here, and is returned
    // as not an integer.
    if (code.size() != 1) return type;
    const char letter = code.front();
    // The width is not derived from the letter, since "l" can be 4 or 8 bytes; fromBuffer takes it
    // from the view's itemsize.
    type.integer = std::string_view("bBchHiIlLqQnN").find(letter) != std::string_view::npos;
    type.isSigned = std::string_view("bhilqn").find(letter) != std::string_view::npos;
    return type;
}

// An integer of a buffer, as a sign and a magnitude, so that every 64-bit value fits.
struct Element {
    bool negative;
    std::uint64_t magnitude;
};

// The integer at element of a buffer whose elements are itemsize bytes wide.
Element elementValue(const unsigned char* element, std::size_t itemsize, const ElementType& type) {
    // itemsize must be 1, 2, 4 or 8, which fromBuffer checks first; a wider element would overrun
    // this array. Copying also avoids reading through a pointer that may not be aligned for the
    // type.
    unsigned char bytes[8];
    std::memcpy(bytes, element, itemsize);
    if (type.swapped)
        for (std::size_t i = 0; i < itemsize / 2; ++i) std::swap(bytes[i], bytes[itemsize - 1 - i]);
    // Assembled from the least significant byte up, whatever this machine's byte order.
    const bool little = std::endian::native == std::endian::little;
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < itemsize; ++i)
        raw |= std::uint64_t{bytes[little ? i : itemsize - 1 - i]} << (8 * i);
    const std::uint64_t sign = std::uint64_t{1} << (8 * itemsize - 1);
    if (!type.isSigned || (raw & sign) == 0) return {false, raw};
    // Two's complement of itemsize bytes: the magnitude is 2^(8 itemsize) - raw.
    const std::uint64_t mask = itemsize == 8 ? ~std::uint64_t{0} : (sign << 1) - 1;
    // For a 2-byte -2, raw is 0xFFFE, its masked complement is 1, and adding 1 gives the magnitude
    // 2. The lowest 64-bit value gives 2^63, which still fits in the unsigned magnitude.
    return {true, ((~raw) & mask) + 1};
}

std::vector<std::uint8_t> fromBuffer(py::handle value, const std::string& name) {
    const BufferView buffer(value);
    const Py_buffer& view = buffer.view;
    // This must come before shape[0] and strides[0] are read, because a zero-dimensional buffer
    // has neither.
    if (view.ndim != 1)
        valueError(name + ": expected a one-dimensional array, got " + std::to_string(view.ndim) +
                   " dimensions");
    const ElementType type = elementType(view.format);
    const std::size_t itemsize = static_cast<std::size_t>(view.itemsize);
    if (!type.integer || (itemsize != 1 && itemsize != 2 && itemsize != 4 && itemsize != 8))
        typeError(name + ": expected " + sequenceKinds + ", got " + typeName(value) +
                  " of element format '" + (view.format == nullptr ? "B" : view.format) + "'");
    const std::size_t size = static_cast<std::size_t>(view.shape[0]);
    const Py_ssize_t stride = view.strides[0];
    const auto* first = static_cast<const unsigned char*>(view.buf);
    std::vector<std::uint8_t> symbols(size);
    // Contiguous unsigned bytes are in 0..255 by their type, so they are copied whole with no
    // check per element.
    if (itemsize == 1 && !type.isSigned && stride == 1) {
        if (size > 0) std::memcpy(symbols.data(), first, size);
        return symbols;
    }
    // The stride may be negative, as in a reversed numpy slice, where buf points at the last byte
    // position in memory order; hence the index is made signed before it is multiplied.
    for (std::size_t i = 0; i < size; ++i) {
        const Element symbol =
            elementValue(first + static_cast<Py_ssize_t>(i) * stride, itemsize, type);
        if (symbol.negative || symbol.magnitude > 255)
            outOfRange(name, i, (symbol.negative ? "-" : "") + std::to_string(symbol.magnitude));
        symbols[i] = static_cast<std::uint8_t>(symbol.magnitude);
    }
    return symbols;
}

std::vector<std::uint8_t> fromItems(py::handle value, const std::string& name) {
    const py::sequence items = py::reinterpret_borrow<py::sequence>(value);
    const std::size_t size = py::len(items);
    std::vector<std::uint8_t> symbols(size);
    for (std::size_t i = 0; i < size; ++i) {
        const py::object item = items[i];
        // A float subclass is refused even if it defines __index__. A bool passes, unlike in
        // toInteger, so True becomes the symbol 1.
        if (PyFloat_Check(item.ptr()) || !PyIndex_Check(item.ptr()))
            typeError(name + "[" + std::to_string(i) + "]: expected an int 0..255, got " +
                      typeName(item));
        // PyNumber_Index returns a new reference, which number takes over, or null when __index__
        // raised; that exception is then passed on unchanged.
        const py::int_ number = py::reinterpret_steal<py::int_>(PyNumber_Index(item.ptr()));
        if (!number) throw py::error_already_set();
        int overflow = 0;
        const long long symbol = PyLong_AsLongLongAndOverflow(number.ptr(), &overflow);
        // An int beyond long long sets overflow rather than raising, so it gets the same range
        // message, with its full digits taken from the Python object.
        if (overflow != 0 || symbol < 0 || symbol > 255) outOfRange(name, i, text(number));
        symbols[i] = static_cast<std::uint8_t>(symbol);
    }
    return symbols;
}

// 'a', 'b' or 'c'
std::string either(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Three names are joined as "'a', 'b' or 'c'", two as "'a' or 'b'".
        if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
        text += "'" + names[i] + "'";
    }
    return text;
}

std::string toName(py::handle value, const std::string& name) {
    if (!PyUnicode_Check(value.ptr())) typeError(name + ": expected a str, got " + typeName(value));
    return value.cast<std::string>();
}

}  // namespace

std::vector<std::uint8_t> toSequence(py::handle value, const std::string& name) {
    // A str also passes PySequence_Check, so it has to be caught before the tests below to get
    // this hint.
    if (PyUnicode_Check(value.ptr()))
        typeError(name + ": expected " + sequenceKinds + ", got str (encode it to bytes first)");
    // Buffers go first because bytes and similar types are sequences too, and would otherwise be
    // converted item by item.
    if (PyObject_CheckBuffer(value.ptr())) return fromBuffer(value, name);
    if (PySequence_Check(value.ptr())) return fromItems(value, name);
    typeError(name + ": expected " + sequenceKinds + ", got " + typeName(value));
}

std::vector<std::vector<std::uint8_t>> toSequences(py::handle values, const std::string& name) {
    // A str is iterable, and would otherwise fail only at its first character. The size before
    // each push is the index of the new item, so a bad symbol is reported as, say, "choices[3][5]
    // is 300".
    if (PyUnicode_Check(values.ptr()) || !py::isinstance<py::iterable>(values))
        typeError(name + ": expected an iterable of sequences, got " + typeName(values));
    std::vector<std::vector<std::uint8_t>> sequences;
    for (const py::handle value : values)
        sequences.push_back(toSequence(value, name + "[" + std::to_string(sequences.size()) + "]"));
    return sequences;
}

std::vector<Sequence> viewsOf(const std::vector<std::vector<std::uint8_t>>& sequences) {
    return std::vector<Sequence>(sequences.begin(), sequences.end());
}

// The names gathered on the way are used only if no offered method matches, so a method that
// exists but is not offered gets the same message as an unknown name.
Method toMethod(py::handle value, std::string_view function, const std::vector<Method>& offered) {
    const std::string name = toName(value, "method");
    std::vector<std::string> names;
    for (const Method method : offered) {
        if (parseMethod(name) == method) return method;
        // The module writes the names in lower case ("sparsefast").
        std::string lower(methodName(method));
        // std::tolower is undefined for negative values, which a plain char may hold, hence the
        // cast to unsigned char.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        names.push_back(lower);
    }
    valueError("method: " + std::string(function) + " offers " + either(names) + ", not '" + name +
               "'");
}

Measure toMeasure(py::handle value) {
    const std::string name = toName(value, "measure");
    if (const std::optional<Measure> measure = parseMeasure(name)) return *measure;
    std::vector<std::string> names;
    for (const Measure each :
         {Measure::global, Measure::normalized, Measure::local, Measure::occurrences})
        names.emplace_back(measureName(each));
    valueError("measure: expected " + either(names) + ", not '" + name + "'");
}

long long toInteger(py::handle value, const std::string& name, long long low, long long high) {
    // Anything with __index__ (numpy integers too), but not bool: True as a count or a distance
    // is surely a mistake.
    if (!PyIndex_Check(value.ptr()) || PyBool_Check(value.ptr()))
        typeError(name + ": expected an int, got " + typeName(value));
    const py::int_ integer = py::reinterpret_steal<py::int_>(PyNumber_Index(value.ptr()));
    if (!integer) throw py::error_already_set();
    int overflow = 0;
    const long long number = PyLong_AsLongLongAndOverflow(integer.ptr(), &overflow);
    // overflow has to be tested as well as the range, because the call returns -1 on overflow:
    // workers=2**70 would otherwise pass as -1, meaning every core.
    if (overflow != 0 || number < low || number > high)
        valueError(name + ": expected an int from " + std::to_string(low) + " to " +
                   std::to_string(high) + ", got " + text(value));
    return number;
}

std::optional<long long> toOptionalInteger(py::handle value, const std::string& name, long long low,
                                           long long high) {
    if (value.is_none()) return std::nullopt;
    return toInteger(value, name, low, high);
}

int toWorkers(py::handle value) {
    const long long workers = toInteger(value, "workers", -1, maxWorkers);
    // Zero lies inside the range given to toInteger but is refused here, since the 0 returned
    // below stands for every core.
    if (workers == 0)
        valueError("workers: expected -1 (every core) or a count from 1 to " +
                   std::to_string(maxWorkers) + ", got 0");
    return workers == -1 ? 0 : static_cast<int>(workers);
}

int toK(py::handle value, Measure measure) {
    // A k given with another measure is an error rather than ignored; the 0 returned for None is
    // only a filler.
    if (measure != Measure::occurrences) {
        if (!value.is_none()) valueError("k: goes with measure='occurrences' only");
        return 0;
    }
    if (value.is_none())
        valueError("k: measure='occurrences' needs k, the largest distance that counts");
    // Any int, as the library, search and tindel-rank take it: below 0 nothing counts.
    return static_cast<int>(toInteger(value, "k", INT_MIN, INT_MAX));
}

// A track or channel of None leaves that field of choice as it was constructed.
detail::MidiChoice toMidiChoice(py::handle track, py::handle channel, py::handle highest) {
    detail::MidiChoice choice;
    if (const std::optional<long long> number = toOptionalInteger(track, "track", 1, 65535))
        choice.track = static_cast<int>(*number);
    if (const std::optional<long long> number = toOptionalInteger(channel, "channel", 1, 16))
        choice.channel = static_cast<int>(*number);
    if (!PyBool_Check(highest.ptr()))
        throw py::type_error(std::string("highest: expected a bool, got ") +
                             Py_TYPE(highest.ptr())->tp_name);
    // bool has just two instances and cannot be subclassed, so after the check above comparing the
    // pointer with Py_True is enough.
    choice.highest = highest.ptr() == Py_True;
    return choice;
}

}  // namespace tindel::python
