"""align, align_local and svg: pairs that really match, the distances the other functions
compute, the drawing of those pairs, and their arguments."""

import random
import re

import numpy
import pytest

import tindel
from conftest import ROOT, edited, random_melody, reference_transposition

INT_MIN, INT_MAX = -2**31, 2**31 - 1


def global_cases():
    generator = random.Random(11)
    melody = (ROOT / "examples" / "melody.pitch").read_bytes()
    variation = (ROOT / "examples" / "variation.pitch").read_bytes()
    long = random_melody(generator, 700)
    return [
        # (name, a, b)
        ("example pair", melody, variation),
        ("both empty", b"", b""),
        ("a empty", b"", b"abc"),
        ("b empty", b"abc", b""),
        ("identical", b"hello", b"hello"),
        ("transposed", b"\x3c\x3e\x40\x41", b"\x41\x43\x45\x46"),
        ("one symbol each", b"\x40", b"\x3e"),
        ("extreme symbols", b"\x00\xff\x00\xff", b"\xff\x00\x00"),
        ("every symbol", bytes(range(256)), bytes(range(255, -1, -1))),
        ("repeated notes", bytes([60] * 9 + [62] * 3), bytes([65] * 4 + [67] * 8)),
        ("random", random_melody(generator, 70), random_melody(generator, 90)),
        ("a variant of several 64-bit words", long, edited(generator, long, -4, 40)),
    ]


def check_pairs(a, b, transposition, pairs):
    """Every pair matches under the transposition, and the pairs increase in both sequences."""
    assert isinstance(pairs, list) and all(type(pair) is tuple and len(pair) == 2 for pair in pairs)
    for i, j in pairs:
        assert 0 <= i < len(a) and 0 <= j < len(b)
        assert a[i] + transposition == b[j], (i, j)
    for (i, j), (next_i, next_j) in zip(pairs, pairs[1:]):
        assert i < next_i and j < next_j


def distance_under(a, b, transposition):
    """d_ID(a + transposition, b) by indel_distance: a symbol moved out of 0..255 matches
    nothing, so it is left out of a + t and counted as deleted."""
    moved = bytes(x + transposition for x in a if 0 <= x + transposition <= 255)
    return tindel.indel_distance(moved, b) + len(a) - len(moved)


@pytest.mark.parametrize("name, a, b", global_cases(), ids=[case[0] for case in global_cases()])
def test_align_gives_matching_pairs_at_the_distance(name, a, b):
    distance, transposition, pairs = tindel.align(a, b)
    assert (distance, transposition) == tindel.transposition_invariant_distance(a, b)
    if len(a) * len(b) <= 300:
        assert (distance, transposition) == reference_transposition(a, b)
    check_pairs(a, b, transposition, pairs)
    assert distance == len(a) + len(b) - 2 * len(pairs)
    # Under a transposition given, best or not, the pairs of that one.
    for t in sorted({transposition, 0, transposition + 1, -7, 255, -300, 300, INT_MIN, INT_MAX}):
        distance, given, pairs = tindel.align(a, b, transposition=t)
        assert given == t
        check_pairs(a, b, t, pairs)
        assert distance == len(a) + len(b) - 2 * len(pairs) == distance_under(a, b, t)


def local_cases():
    generator = random.Random(12)
    tune = random_melody(generator, 200)
    phrase = tune[80:110]
    cases = [
        # (name, pattern, text)
        ("a phrase inside a tune, transposed", edited(generator, phrase, 3, 0), tune),
        ("a phrase inside a tune, edited", edited(generator, phrase, -5, 3), tune),
        ("the pattern longer than the text", tune[:50], tune[10:20]),
        ("empty pattern", b"", tune[:10]),
        ("empty text", phrase, b""),
        ("both empty", b"", b""),
        ("one note", b"\x40", b"\x10\x20\x30"),
        ("tie of transpositions", b"\x40", b"\x3e\x42"),
        ("extreme symbols", b"\x00\xff", b"\xff\x00\x00\xff"),
    ]
    for n in range(6):
        cases.append((f"random {n}", random_melody(generator, generator.randint(1, 25), 55, 70),
                      random_melody(generator, generator.randint(1, 80), 55, 70)))
    return cases


@pytest.mark.parametrize("name, pattern, text", local_cases(), ids=[case[0] for case in local_cases()])
def test_align_local_is_the_local_measure_of_the_ranking(name, pattern, text):
    distance, transposition, pairs = tindel.align_local(pattern, text)
    assert distance == tindel.cdist([pattern], [text], measure="local")[0, 0]
    assert tindel.extract(pattern, [text], measure="local") == [(0, distance, transposition, 0)]
    check_pairs(pattern, text, transposition, pairs)
    if pairs:
        first, last = pairs[0][1], pairs[-1][1]
        assert distance == len(pattern) + (last - first + 1) - 2 * len(pairs)
    else:
        assert (distance, transposition) == (len(pattern), 0)


def test_align_local_finds_where_the_phrase_sits(generator):
    tune = random_melody(generator, 120)
    phrase = bytes(note - 7 for note in tune[30:42])
    assert tindel.align_local(phrase, tune) == (0, 7, [(i, 30 + i) for i in range(12)])
    # One note of the phrase changed: the other eleven still sit there.
    changed = phrase[:5] + bytes([phrase[5] + 1]) + phrase[6:]
    distance, transposition, pairs = tindel.align_local(changed, tune)
    assert (distance, transposition) == (2, 7)
    assert pairs == [(i, 30 + i) for i in range(12) if i != 5]


def count(text, what):
    return len(re.findall(re.escape(what), text))


@pytest.mark.parametrize("name, a, b", global_cases(), ids=[case[0] for case in global_cases()])
def test_svg_draws_each_note_and_joins_each_pair(name, a, b):
    for transposition in [None, 0, -255]:
        drawing = tindel.svg(a, b, transposition=transposition)
        assert isinstance(drawing, str) and isinstance(drawing, tindel.Svg)
        distance, t, pairs = tindel.align(a, b, transposition=transposition)
        assert drawing.startswith("<svg ") and drawing.endswith("</svg>")
        assert count(drawing, "<svg") == 1 and count(drawing, "</svg>") == 1
        assert count(drawing, '<rect class="note query') == len(a)
        assert count(drawing, '<rect class="note item') == len(b)
        assert count(drawing, '<line class="pair"') == len(pairs)
        assert f"distance {distance}" in drawing
        assert "<script" not in drawing
        # The same arguments, in any form, draw the same picture; a notebook shows it as it is.
        assert tindel.svg(list(a), numpy.frombuffer(b, dtype=numpy.uint8),
                          transposition=transposition) == drawing
        assert drawing._repr_svg_() == drawing and type(drawing._repr_svg_()) is str
    assert tindel.svg(a, b) == tindel.svg(a, b, transposition=tindel.align(a, b)[1])


def test_svg_draws_the_transposition_it_is_given():
    a, b = b"\x3c\x3e\x40", b"\x41\x43\x45"
    assert "transposition +5, distance 0" in tindel.svg(a, b)
    assert "transposition -2, distance 6" in tindel.svg(a, b, transposition=-2)
    assert tindel.svg(a, b) != tindel.svg(a, b, transposition=-2)


@pytest.mark.parametrize("call, error, message", [
    (lambda: tindel.align("ab", b"x"), TypeError, "a: expected bytes"),
    (lambda: tindel.align(b"x", [1, 300]), ValueError, "b[1] is 300, not in 0..255"),
    (lambda: tindel.align(b"x", b"y", transposition=1.0), TypeError,
     "transposition: expected an int, got float"),
    (lambda: tindel.align(b"x", b"y", transposition=True), TypeError,
     "transposition: expected an int, got bool"),
    (lambda: tindel.align(b"x", b"y", transposition="5"), TypeError,
     "transposition: expected an int, got str"),
    (lambda: tindel.align(b"x", b"y", transposition=2**31), ValueError,
     "transposition: expected an int from -2147483648 to 2147483647, got 2147483648"),
    (lambda: tindel.align_local(None, b"x"), TypeError, "pattern: expected bytes"),
    (lambda: tindel.align_local(b"x", numpy.zeros((2, 2), numpy.uint8)), ValueError,
     "text: expected a one-dimensional array"),
    (lambda: tindel.svg(3, b"x"), TypeError, "a: expected bytes"),
    (lambda: tindel.svg(b"x", [-1]), ValueError, "b[0] is -1, not in 0..255"),
    (lambda: tindel.svg(b"x", b"y", transposition=256), ValueError,
     "transposition: expected an int from -255 to 255, got 256"),
    (lambda: tindel.svg(b"x", b"y", transposition=-256), ValueError,
     "transposition: expected an int from -255 to 255, got -256"),
    (lambda: tindel.svg(b"x", b"y", transposition=numpy.float64(2)), TypeError,
     "transposition: expected an int, got numpy.float64"),
])
def test_bad_arguments_are_named(call, error, message):
    with pytest.raises(error, match="^" + re.escape(message)):
        call()


def test_numpy_integers_are_transpositions():
    assert tindel.align(b"\x3c", b"\x41", transposition=numpy.int16(5)) == (0, 5, [(0, 0)])
    assert (tindel.svg(b"\x3c", b"\x41", transposition=numpy.int64(5))
            == tindel.svg(b"\x3c", b"\x41", transposition=5))
