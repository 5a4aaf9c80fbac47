"""extract and cdist: against the pairwise functions, against tindel-rank, and their arguments."""

import csv
import io
import re
import subprocess
from fractions import Fraction

import numpy
import pytest

import tindel
from conftest import edited, program, random_melody, write

MEASURES = ["global", "normalized", "local", "occurrences"]
K = 3  # for the occurrences measure


@pytest.fixture
def collection(generator):
    """Melodies, variants of them (transposed, edited, cut into phrases) and strangers."""
    tunes = [random_melody(generator, generator.randint(8, 40)) for _ in range(4)]
    melodies = list(tunes)
    for tune in tunes:
        melodies.append(edited(generator, tune, generator.randint(-7, 7), 2))
        melodies.append(tune[3:9])
    melodies += [b"", random_melody(generator, 70), bytes([60] * 5), bytes(range(0, 250, 10))]
    return melodies


def pairwise(query, item, measure):
    """The score of one pair through the single-pair functions of the public API."""
    if measure == "global":
        return tindel.transposition_invariant_distance(query, item)[0]
    if measure == "normalized":
        length = len(query) + len(item)
        return tindel.transposition_invariant_distance(query, item)[0] / length if length else 0.0
    if measure == "local":
        # For k = len(query) the dense search lists every end with its least distance.
        ends = tindel.search(query, item, len(query))
        return min([distance for _, _, distance in ends], default=len(query))
    return len(tindel.search(query, item, K))


def k_for(measure):
    return K if measure == "occurrences" else None


@pytest.mark.parametrize("measure", MEASURES)
def test_cdist_equals_the_pairwise_scores(collection, measure):
    queries = collection[:6] + [b""]
    matrix = tindel.cdist(queries, collection, measure=measure, k=k_for(measure))
    assert matrix.shape == (len(queries), len(collection))
    assert matrix.dtype == (numpy.float64 if measure == "normalized" else numpy.int32)
    expected = [[pairwise(query, item, measure) for item in collection] for query in queries]
    assert matrix.tolist() == expected
    for workers in [1, 3]:
        again = tindel.cdist(queries, collection, measure=measure, workers=workers, k=k_for(measure))
        assert again.tolist() == expected


def test_cdist_of_more_cells_than_one_slice():
    # cdist computes 2**20 cells at a time; each query of one repeated symbol is d_ID^t from
    # each choice of one other by the difference of their lengths.
    queries = [bytes([60]) * (i % 7 + 1) for i in range(1100)]
    choices = [bytes([50 + j % 11]) * (j % 3 + 1) for j in range(1000)]
    expected = numpy.abs(numpy.arange(1100)[:, None] % 7 - numpy.arange(1000)[None, :] % 3)
    assert (tindel.cdist(queries, choices) == expected).all()


def order(score, measure, query, item):
    if measure == "occurrences":
        return -score
    if measure == "normalized":
        return Fraction(tindel.transposition_invariant_distance(query, item)[0], len(query) + len(item) or 1)
    return score


@pytest.mark.parametrize("measure", MEASURES)
def test_rankings_of_parts_merge_into_that_of_the_whole(collection, measure):
    # The merge of tindel.dask, without a cluster: the best of each part, shuffled, merged. The
    # merge takes the extension's (index, score, transposition) entries.
    extract = tindel._tindel.extract
    query = collection[1]
    for limit in [1, 4, None]:
        whole = extract(query, collection, limit=limit, measure=measure, k=k_for(measure))
        parts = []
        for start in range(0, len(collection), 3):
            part = extract(query, collection[start:start + 3], limit=limit, measure=measure,
                           k=k_for(measure))
            parts += [(start + index, score, t) for index, score, t in part]
        parts.reverse()
        lengths = [len(collection[index]) for index, _, _ in parts]
        assert tindel._tindel._merge_ranked(parts, lengths, len(query), measure, limit) == whole


@pytest.mark.parametrize("measure", MEASURES)
def test_extract_keeps_the_best_of_cdist_in_order(collection, measure):
    query = collection[0]
    row = tindel.cdist([query], collection, measure=measure, k=k_for(measure))[0].tolist()
    ranked = sorted(range(len(collection)),
                    key=lambda i: (order(row[i], measure, query, collection[i]), i))
    for limit in [1, 5, len(collection), len(collection) + 3, None]:
        best = tindel.extract(query, collection, limit=limit, measure=measure, k=k_for(measure))
        expected = ranked if limit is None else ranked[:limit]
        assert [match.index for match in best] == expected
        assert [match.name for match in best] == expected
        assert [match.score for match in best] == [row[i] for i in expected]
        if measure in ("global", "normalized"):
            assert [match.transposition for match in best] == [
                tindel.transposition_invariant_distance(query, collection[i])[1] for i in expected]
    assert tindel.extract(query, [], measure=measure, k=k_for(measure)) == []
    assert tindel.cdist([], collection, measure=measure, k=k_for(measure)).shape == (0, len(collection))


def test_extract_finds_a_transposed_variant_first(generator):
    tune = random_melody(generator, 40)
    others = [random_melody(generator, 40) for _ in range(50)]
    choices = others[:20] + [edited(generator, tune, -5, 1)] + others[20:]
    assert tindel.extract(bytes(n + 5 for n in tune), choices, limit=1)[0][::2] == (20, -10)


def tindel_rank(*arguments):
    run = subprocess.run([program("tindel-rank"), "--quiet", *arguments], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return run.stdout


@pytest.mark.parametrize("measure", MEASURES)
def test_cdist_equals_tindel_ranks_matrix(tmp_path, collection, measure):
    queries = collection[:5]
    for index, melody in enumerate(queries):
        write(tmp_path / "queries", f"q{index:02}.pitch", melody)
    # Empty files are items tindel-rank skips; the module scores them, so they stay out here.
    items = [melody for melody in collection if melody]
    for index, melody in enumerate(items):
        write(tmp_path / "items", f"i{index:02}.pitch", melody)
    options = ["--measure", measure] + (["-k", str(K)] if measure == "occurrences" else [])
    lines = list(csv.reader(io.StringIO(tindel_rank(
        *options, "-j", "2", "--queries", str(tmp_path / "queries"), "--matrix", str(tmp_path / "items")))))
    assert [re.sub(r".*/", "", path) for path in lines[0][1:]] == [f"i{i:02}.pitch" for i in range(len(items))]
    expected = [[float(value) for value in line[1:]] for line in lines[1:]]
    matrix = tindel.cdist(queries, items, measure=measure, k=k_for(measure))
    assert matrix.tolist() == expected


def test_extract_equals_tindel_ranks_list(tmp_path, collection):
    query = collection[1]
    write(tmp_path, "query.pitch", query)
    items = [melody for melody in collection if melody]
    for index, melody in enumerate(items):
        write(tmp_path / "items", f"i{index:02}.pitch", melody)
    rows = list(csv.DictReader(io.StringIO(tindel_rank(
        "-n", "7", str(tmp_path / "query.pitch"), str(tmp_path / "items"))), delimiter="\t"))
    indices = [int(re.search(r"i(\d+)", row["item"]).group(1)) for row in rows]
    expected = [(index, int(row["distance"]), int(row["transposition"]), index)
                for index, row in zip(indices, rows)]
    assert tindel.extract(query, items, limit=7) == expected
    # The same by name, from the folder as read_collection reads it.
    named = tindel.read_collection(tmp_path / "items")
    assert list(named) == [f"i{index:02}.pitch" for index in range(len(items))]
    assert [(match.name, match.score, match.transposition) for match in tindel.extract(query, named, limit=7)] == \
        [(re.sub(r".*/", "", row["item"]), int(row["distance"]), int(row["transposition"])) for row in rows]


@pytest.mark.parametrize("call, error, message", [
    (lambda: tindel.extract(b"q", [b"a"], limit=0), ValueError, "limit: expected an int from 1 to"),
    (lambda: tindel.extract(b"q", [b"a"], limit=-1), ValueError, "limit: expected an int from 1 to"),
    (lambda: tindel.extract(b"q", [b"a"], limit=2.0), TypeError, "limit: expected an int, got float"),
    (lambda: tindel.extract(b"q", [b"a"], measure="cosine"), ValueError,
     "measure: expected 'global', 'normalized', 'local' or 'occurrences', not 'cosine'"),
    (lambda: tindel.cdist([b"q"], [b"a"], measure=None), TypeError, "measure: expected a str, got NoneType"),
    (lambda: tindel.cdist([b"q"], [b"a"], workers=0), ValueError, "workers: expected -1 (every core)"),
    (lambda: tindel.cdist([b"q"], [b"a"], workers=-2), ValueError, "workers: expected an int from -1"),
    (lambda: tindel.cdist([b"q"], [b"a"], measure="occurrences"), ValueError, "k: measure='occurrences' needs k"),
    (lambda: tindel.extract(b"q", [b"a"], measure="occurrences", k=2**31), ValueError,
     "k: expected an int from -2147483648 to 2147483647"),
    (lambda: tindel.extract(b"q", [b"a"], k=2), ValueError, "k: goes with measure='occurrences' only"),
])
def test_bad_ranking_arguments_are_named(call, error, message):
    with pytest.raises(error, match="^" + re.escape(message)):
        call()


@pytest.mark.parametrize("k", [-1, -(2**31)])
def test_a_negative_k_counts_nothing_on_every_face(tmp_path, k):
    # One rule for k wherever it is taken: any int, and no passage lies within a negative
    # distance. The melody occurs in itself at every k >= 0, so only the rule makes these 0.
    melody = bytes([60, 62, 64, 65, 67])
    assert tindel.search(melody, melody, k) == []
    assert tindel.search(melody, melody, k, method="sparse") == []
    assert tindel.cdist([melody], [melody], measure="occurrences", k=k).tolist() == [[0]]
    assert tindel.extract(melody, [melody], measure="occurrences", k=k) == [(0, 0, 0, 0)]
    assert tindel.cdist([melody], [melody], measure="occurrences", k=0).tolist() == [[1]]
    write(tmp_path, "query.pitch", melody)
    write(tmp_path / "items", "item.pitch", melody)
    rows = list(csv.DictReader(io.StringIO(tindel_rank(
        "--measure", "occurrences", "-k", str(k), str(tmp_path / "query.pitch"),
        str(tmp_path / "items"))), delimiter="\t"))
    assert [row["occurrences"] for row in rows] == ["0"]
    rows = list(csv.DictReader(io.StringIO(tindel_rank(
        "--measure", "occurrences", f"-k{k}", str(tmp_path / "query.pitch"),
        str(tmp_path / "items"))), delimiter="\t"))
    assert [row["occurrences"] for row in rows] == ["0"]
