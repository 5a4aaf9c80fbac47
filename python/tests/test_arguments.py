"""Every kind of sequence the functions take, and the errors for the others, named."""

import array
import re
import threading
import time

import numpy
import pytest

import tindel

SYMBOLS = [60, 62, 64, 0, 255]

ACCEPTED = {
    "bytes": bytes(SYMBOLS),
    "bytearray": bytearray(SYMBOLS),
    "memoryview": memoryview(bytes(SYMBOLS)),
    "memoryview of a slice": memoryview(b"xx" + bytes(SYMBOLS))[2:],
    "memoryview cast to char": memoryview(bytes(SYMBOLS)).cast("c"),
    "numpy uint8": numpy.array(SYMBOLS, dtype=numpy.uint8),
    "numpy uint8, strided": numpy.array([v for s in SYMBOLS for v in (s, 7)], dtype=numpy.uint8)[::2],
    "numpy uint8, reversed": numpy.array(SYMBOLS[::-1], dtype=numpy.uint8)[::-1],
    "numpy int64": numpy.array(SYMBOLS, dtype=numpy.int64),
    "numpy big-endian int32": numpy.array(SYMBOLS, dtype=">i4"),
    "array.array of unsigned shorts": array.array("H", SYMBOLS),
    "list": list(SYMBOLS),
    "tuple": tuple(SYMBOLS),
    "range": range(0, 5),
    "list of numpy integers": [numpy.int16(s) for s in SYMBOLS],
}
EXPECTED = {name: bytes(SYMBOLS) for name in ACCEPTED}
EXPECTED["range"] = bytes(range(0, 5))

SEQUENCE_KINDS = ("expected bytes, bytearray, memoryview, a numpy uint8 array or a sequence of "
                  "ints 0..255, got ")


@pytest.mark.parametrize("name", ACCEPTED)
def test_every_kind_of_sequence_gives_the_same_symbols(name):
    value, expected = ACCEPTED[name], EXPECTED[name]
    assert tindel._tindel._as_bytes(value, "a") == expected
    # In every position of every function, against the same symbols as bytes.
    assert tindel.indel_distance(value, b"\x3e\x40") == tindel.indel_distance(expected, b"\x3e\x40")
    assert tindel.transposition_invariant_distance(b"\x3e\x40", value) == \
        tindel.transposition_invariant_distance(b"\x3e\x40", expected)
    assert tindel.search(value, value, 1) == tindel.search(expected, expected, 1)
    assert tindel.extract(value, [value, b"x"]) == tindel.extract(expected, [expected, b"x"])
    assert (tindel.cdist([value], (value,)) == tindel.cdist([expected], [expected])).all()
    assert tindel.align(value, b"\x3e\x40") == tindel.align(expected, b"\x3e\x40")
    assert tindel.align_local(b"\x3e", value) == tindel.align_local(b"\x3e", expected)
    assert tindel.svg(value, value) == tindel.svg(expected, expected)


def test_empty_sequences_of_every_kind():
    for value in [b"", bytearray(), memoryview(b""), numpy.array([], dtype=numpy.uint8), [], ()]:
        assert tindel.indel_distance(value, b"ab") == 2


def test_collections_may_be_any_iterable_of_sequences():
    rows = numpy.array([[60, 62, 64], [61, 63, 65]], dtype=numpy.uint8)
    expected = tindel.cdist([b"\x3c\x3e\x40"], [bytes(row) for row in rows])
    # A mapping gives its values (names to melodies); other iterables their items.
    for choices in [rows, list(rows), (bytes(row) for row in rows), {bytes(row): 1 for row in rows}.keys(),
                    {f"row {i}": row for i, row in enumerate(rows)}]:
        assert (tindel.cdist([b"\x3c\x3e\x40"], choices) == expected).all()


@pytest.mark.parametrize("value, error, message", [
    ("abc", TypeError, "a: " + SEQUENCE_KINDS + "str (encode it to bytes first)"),
    (3, TypeError, "a: " + SEQUENCE_KINDS + "int"),
    (None, TypeError, "a: " + SEQUENCE_KINDS + "NoneType"),
    ({1, 2}, TypeError, "a: " + SEQUENCE_KINDS + "set"),
    (iter([1, 2]), TypeError, "a: " + SEQUENCE_KINDS + "list_iterator"),
    ([1, 256], ValueError, "a[1] is 256, not in 0..255"),
    ([-1], ValueError, "a[0] is -1, not in 0..255"),
    ([2**70], ValueError, "a[0] is 1180591620717411303424, not in 0..255"),
    ([1, "2"], TypeError, "a[1]: expected an int 0..255, got str"),
    ([1, 2.0], TypeError, "a[1]: expected an int 0..255, got float"),
    ([None], TypeError, "a[0]: expected an int 0..255, got NoneType"),
    ([b"a"], TypeError, "a[0]: expected an int 0..255, got bytes"),
    (numpy.array([1, 300]), ValueError, "a[1] is 300, not in 0..255"),
    (numpy.array([-3], dtype=numpy.int8), ValueError, "a[0] is -3, not in 0..255"),
    (numpy.array([2**64 - 1], dtype=numpy.uint64), ValueError, "a[0] is 18446744073709551615, not in 0..255"),
    (numpy.array([-2**63], dtype=numpy.int64), ValueError, "a[0] is -9223372036854775808, not in 0..255"),
    (numpy.array([1.0, 2.0]), TypeError, "a: " + SEQUENCE_KINDS + "numpy.ndarray of element format 'd'"),
    (numpy.array([True]), TypeError, "a: " + SEQUENCE_KINDS + "numpy.ndarray of element format '?'"),
    (numpy.zeros((2, 3), dtype=numpy.uint8), ValueError, "a: expected a one-dimensional array, got 2 dimensions"),
    (numpy.uint8(3), ValueError, "a: expected a one-dimensional array, got 0 dimensions"),
    (array.array("f", [1.0]), TypeError, "a: " + SEQUENCE_KINDS + "array.array of element format 'f'"),
])
def test_bad_sequences_name_the_argument(value, error, message):
    with pytest.raises(error, match="^" + re.escape(message) + "$"):
        tindel.indel_distance(value, b"x")


@pytest.mark.parametrize("call, error, message", [
    (lambda: tindel.indel_distance(b"x", "y"), TypeError, "b: "),
    (lambda: tindel.search("p", b"t", 1), TypeError, "pattern: "),
    (lambda: tindel.search(b"p", [300], 1), ValueError, "text[0] is 300"),
    (lambda: tindel.extract([1.5], [b"a"]), TypeError, "query[0]: "),
    (lambda: tindel.extract(b"q", [b"a", "b"]), TypeError, "choices[1]: expected bytes"),
    (lambda: tindel.extract(b"q", [b"a", [0, 999]]), ValueError, "choices[1][1] is 999"),
    (lambda: tindel.extract(b"q", b"abc"), TypeError, "choices[0]: " + SEQUENCE_KINDS + "int"),
    (lambda: tindel.extract(b"q", 5), TypeError, "choices: expected an iterable of sequences, got int"),
    (lambda: tindel.extract(b"q", "ab"), TypeError, "choices: expected an iterable of sequences, got str"),
    (lambda: tindel.cdist([b"q", None], [b"a"]), TypeError, "queries[1]: "),
    (lambda: tindel.cdist([b"q"], [b"a", 3]), TypeError, "choices[1]: "),
])
def test_every_argument_is_named(call, error, message):
    with pytest.raises(error, match="^" + re.escape(message)):
        call()


MELODIES = [bytes((i * 7 + j * 13) % 60 + 40 for j in range(400)) for i in range(60)]
LONG = bytes((j * 13 + j // 7) % 60 + 40 for j in range(100_000))


@pytest.mark.parametrize("compute_long", [
    lambda: tindel.cdist(MELODIES, MELODIES, workers=1),
    lambda: tindel.align(LONG, LONG[::-1], transposition=0),
    lambda: tindel.align_local(LONG[:200][::-1], LONG),
    lambda: tindel.svg(LONG[:30_000], LONG[:30_000][::-1], transposition=0),
], ids=["cdist", "align", "align_local", "svg"])
def test_the_gil_is_released_while_computing(compute_long):
    # Another thread runs Python code in the middle of a long C++ call: with the GIL held it
    # could run only before the call or after it.
    call = {}

    def compute():
        call["start"] = time.perf_counter()
        compute_long()
        call["end"] = time.perf_counter()

    worker, steps = threading.Thread(target=compute), []
    worker.start()
    while worker.is_alive():
        steps.append(time.perf_counter())
    worker.join()
    quarter = (call["end"] - call["start"]) / 4
    assert any(call["start"] + quarter < step < call["end"] - quarter for step in steps)
