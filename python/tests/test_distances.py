"""The distances and the search against the tindel program's report, and their methods."""

import random

import pytest

import tindel
from conftest import ROOT, edited, random_melody, reference_transposition, tindel_report

NONE_FOUND = 2147483647  # the report's value for no alignment within alpha, or an empty file


def cases():
    generator = random.Random(7)
    melody = (ROOT / "examples" / "melody.pitch").read_bytes()
    variation = (ROOT / "examples" / "variation.pitch").read_bytes()
    long = random_melody(generator, 150)
    return [
        # (name, a, b, k, alpha)
        ("example pair", melody, variation, 6, 2),
        ("both empty", b"", b"", 1, 1),
        ("a empty", b"", b"abc", 2, 0),
        ("b empty", b"abc", b"", 2, 0),
        ("identical", b"hello", b"hello", 0, 0),
        ("transposed", b"\x3c\x3e\x40\x41", b"\x41\x43\x45\x46", 1, 0),
        ("no alignment within alpha", b"aXXXb", b"ab", 2, 1),
        ("negative alpha", b"ab", b"ab", 1, -1),
        ("negative k", b"abc", b"abcabc", -1, 3),
        ("k beyond the pattern", b"abc", b"xyz", 5, 2),
        ("extreme symbols", b"\x00\xff\x00\xff", b"\xff\x00\x00", 2, 2),
        ("every symbol", bytes(range(256)), bytes(range(255, -1, -1)), 10, 3),
        ("a variant, over one 64-bit word", long, edited(generator, long, 5, 6), 8, 3),
        ("random", random_melody(generator, 70), random_melody(generator, 90), 20, 4),
    ]


@pytest.mark.parametrize("name, a, b, k, alpha", cases(), ids=[case[0] for case in cases()])
def test_functions_give_the_reports_values(tmp_path, name, a, b, k, alpha):
    report = tindel_report(tmp_path, a, b, k, alpha)
    for method in ["dense", "sparse", "sparsefast", "bitparallel"]:
        assert tindel.indel_distance(a, b, method=method) == report["indel"]
    for method in ["dense", "sparse"]:
        gap = tindel.gap_limited_distance(a, b, alpha, method=method)
        assert gap == (None if report["gap_limited"] == NONE_FOUND else report["gap_limited"])
    distance, transposition = tindel.transposition_invariant_distance(a, b)
    expected = report["transposition_invariant"]
    assert distance == (len(a) + len(b) if expected == NONE_FOUND else expected)
    for method in ["dense", "sparse", "sparsefast"]:
        assert tindel.transposition_invariant_distance(a, b, method=method) == (distance, transposition)
    if len(a) * len(b) <= 300:
        assert (distance, transposition) == reference_transposition(a, b)
    assert len(tindel.search(a, b, k)) == report["search_dense"]
    assert len(tindel.search(a, b, k, method="sparse")) == report["search_sparse"]


def test_defaults_are_the_fast_methods():
    a, b = b"abcab", b"xbcay"
    assert tindel.indel_distance(a, b) == tindel.indel_distance(a, b, method="dense") == 4
    assert tindel.gap_limited_distance(a, b, 1) == tindel.gap_limited_distance(a, b, 1, method="dense") == 4
    assert tindel.search(a, b, 1) == tindel.search(a, b, 1, method="dense")


def test_transposition_ties_go_to_the_least_and_then_the_lower():
    # 0x40 matches 0x3e under -2 and 0x42 under +2: both reach distance 1.
    assert tindel.transposition_invariant_distance(b"\x40", b"\x3e\x42") == (1, -2)
    assert tindel.transposition_invariant_distance(b"\x40", b"\x3f\x40") == (1, 0)
    assert tindel.transposition_invariant_distance(b"\x00", b"\xff") == (0, 255)


def test_search_lists_each_end_with_its_transposition_and_distance():
    # "bcd" is "abc" + 1 exactly; "bc" is "abc" untransposed less one symbol.
    assert tindel.search(b"abc", b"xxbcdxx", 1) == [(4, 0, 1), (5, 1, 0), (6, 1, 1)]
    assert tindel.search(b"abc", b"xxbcdxx", 0) == [(5, 1, 0)]
    # The empty passage is within k of an empty pattern at every end, at t = 0, for the dense
    # search; the sparse one counts only passages holding a matched pair.
    assert tindel.search(b"", b"abc", 0) == [(1, 0, 0), (2, 0, 0), (3, 0, 0)]
    assert tindel.search(b"", b"abc", 3, method="sparse") == []
    assert tindel.search(b"abc", b"", 3) == []


@pytest.mark.parametrize("call, message", [
    (lambda: tindel.indel_distance(b"a", b"b", method="fast"),
     "method: indel_distance offers 'dense', 'sparse', 'sparsefast' or 'bitparallel', not 'fast'"),
    (lambda: tindel.gap_limited_distance(b"a", b"b", 1, method="bitparallel"),
     "method: gap_limited_distance offers 'dense' or 'sparse', not 'bitparallel'"),
    (lambda: tindel.search(b"a", b"b", 1, method="sparsefast"),
     "method: search offers 'bitparallel', 'dense' or 'sparse', not 'sparsefast'"),
    (lambda: tindel.gap_limited_distance(b"a", b"b", 2**40), "alpha: expected an int from"),
])
def test_bad_methods_and_numbers_are_value_errors(call, message):
    with pytest.raises(ValueError, match="^" + message.replace("(", r"\(").replace(")", r"\)")):
        call()


@pytest.mark.parametrize("call, message", [
    (lambda: tindel.indel_distance(b"a", b"b", method=1), "method: expected a str, got int"),
    (lambda: tindel.gap_limited_distance(b"a", b"b", 1.5), "alpha: expected an int, got float"),
    (lambda: tindel.search(b"a", b"b", "1"), "k: expected an int, got str"),
    (lambda: tindel.search(b"a", b"b", True), "k: expected an int, got bool"),
])
def test_arguments_of_the_wrong_type_are_type_errors(call, message):
    with pytest.raises(TypeError, match="^" + message):
        call()


@pytest.mark.parametrize("call", [
    lambda a, b: tindel.indel_distance(a, b, method="dense"),
    lambda a, b: tindel.indel_distance(a, b, method="sparse"),
    lambda a, b: tindel.gap_limited_distance(a, b, 3, method="dense"),
    lambda a, b: tindel.transposition_invariant_distance(a, b, method="dense"),
    lambda a, b: tindel.transposition_invariant_distance(a, b, method="sparse"),
    lambda a, b: tindel.transposition_invariant_distance(a, b, method="sparsefast"),
    lambda a, b: tindel.search(a, b, 3, method="dense"),
    lambda a, b: tindel.search(a, b, 3, method="sparse"),
], ids=["indel dense", "indel sparse", "gap-limited dense", "invariant dense", "invariant sparse",
        "invariant sparsefast", "search dense", "search sparse"])
def test_a_call_beyond_the_machines_memory_says_how_much_it_needs(call):
    # Terabytes of table or match lists: refused before anything is allocated, saying how much.
    a, b = b"\x3c" * 300_000, b"\x3c" * 1_000_000
    with pytest.raises(MemoryError, match=r": the call needs about \d+ bytes of memory, the machine has \d+$"):
        call(a, b)


def test_the_bit_parallel_methods_need_no_guard():
    a, b = b"\x3c" * 3000, b"\x3e" * 4000
    assert tindel.indel_distance(a, b) == 7000
    assert tindel.transposition_invariant_distance(a, b) == (1000, 2)
