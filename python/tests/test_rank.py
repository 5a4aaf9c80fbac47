"""tindel.rank: the table of many queries, against extract (the same ranking, one query at a
time), its names and ties, its column types, and its arguments. tindel.dask.rank is checked
against it and against tindel-rank in test_cluster.py. Over a Collection it is tindel-rank's table
on the database."""

import io
import subprocess

import pandas
import pytest

import tindel
from conftest import edited, program, random_melody

MEASURES = ["global", "normalized", "local", "occurrences"]


def k_for(measure):
    return 2 if measure == "occurrences" else None


@pytest.fixture
def melodies(generator):
    tunes = [random_melody(generator, generator.randint(6, 30)) for _ in range(5)]
    variants = [edited(generator, tune, generator.randint(-6, 6), 2) for tune in tunes]
    # Equal melodies tie on every score; a stranger has no occurrence.
    return tunes + variants + [tunes[0], b"", bytes([0, 255, 0])]


@pytest.mark.parametrize("measure", MEASURES)
def test_each_query_ranks_as_extract_ranks_it(melodies, measure):
    queries = melodies[3:9] + [b""]
    for limit in [1, 4, None]:
        for workers in [1, 3]:
            table = tindel.rank(queries, melodies, limit=limit, measure=measure, k=k_for(measure),
                                workers=workers)
            assert list(table.columns) == (
                ["rank", "query", "item"] + (["occurrences"] if measure == "occurrences" else [])
                + ["distance", "transposition"]
                + (["start", "end"] if measure in ("local", "occurrences") else [])
                + ["query_length", "item_length"])
            for query, rows in table.groupby("query", sort=False):
                best = tindel.extract(queries[query], melodies, limit=limit, measure=measure,
                                      k=k_for(measure))
                score = "occurrences" if measure == "occurrences" else "distance"
                assert [(m.index, m.score) for m in best] == list(zip(rows["item"], rows[score]))
                assert rows["rank"].tolist() == list(range(1, len(rows) + 1))
                assert rows["query_length"].eq(len(queries[query])).all()
                assert rows["item_length"].tolist() == [len(melodies[i]) for i in rows["item"]]
            assert table["query"].tolist() == sorted(table["query"])
            assert len(table) == len(queries) * (len(melodies) if limit is None else limit)


def test_names_come_from_mappings_and_order_ties():
    # "b" and "a" are the same melody: the tie goes to the lower name, not the first given.
    table = tindel.rank({"theme": b"\x3c\x3e\x40"}, {"z": b"\x30", "b": b"\x41\x43\x45",
                                                      "a": b"\x41\x43\x45"}, limit=None)
    assert table[["query", "item", "distance", "transposition"]].values.tolist() == [
        ["theme", "a", 0, 5], ["theme", "b", 0, 5], ["theme", "z", 2, -12]]
    assert table["query"].dtype == object and table["item"].dtype == object
    by_index = tindel.rank([b"\x3c\x3e\x40"], [b"\x41\x43\x45", b"\x41\x43\x45"], limit=None)
    assert by_index["item"].tolist() == [0, 1] and by_index["item"].dtype == "int64"


def test_column_types_and_missing_occurrences():
    table = tindel.rank([b"\x3c\x3e\x40"], [b"\x30\x3e\x40\x42\x30", b"\x00\x7f\x00"],
                        limit=None, measure="occurrences", k=0)
    assert table["occurrences"].tolist() == [1, 0]
    assert table["distance"].dtype == "Int64" and table["distance"].isna().tolist() == [False, True]
    assert table["start"].isna().tolist() == table["end"].isna().tolist() == [False, True]
    normalized = tindel.rank([b"\x3c\x3e"], [b"\x3c\x40\x41"], measure="normalized")
    assert normalized["distance"].dtype == "float64" and normalized["distance"].tolist() == [3 / 5]
    empty = tindel.rank([], [b"\x3c"], measure="local")
    assert len(empty) == 0 and list(empty.columns)[5:7] == ["start", "end"]
    assert len(tindel.rank([b"\x3c"], [])) == 0


@pytest.mark.parametrize("call, error, message", [
    (lambda: tindel.rank([b"a"], [b"b"], limit=0), ValueError, "limit:"),
    (lambda: tindel.rank([b"a"], [b"b"], measure="best"), ValueError, "measure:"),
    (lambda: tindel.rank([b"a"], [b"b"], measure="occurrences"), ValueError, "k:"),
    (lambda: tindel.rank([b"a"], [b"b"], workers=0), ValueError, "workers:"),
    (lambda: tindel.rank([b"a"], {"x": "b"}), TypeError, r"choices\['x'\]: expected bytes"),
    (lambda: tindel.rank({("a",): b"a"}, [b"b"]), TypeError, "queries: expected str names, got tuple"),
    (lambda: tindel.rank(b"ab", [b"b"]), TypeError, "queries: expected an iterable"),
    (lambda: tindel.rank([b"a"], [b"b"], 5), TypeError, ""),
])
def test_bad_arguments_are_named(call, error, message):
    with pytest.raises(error, match="^" + message):
        call()


@pytest.mark.parametrize("options", [
    ["-n", "3"],
    ["--all", "--measure", "normalized"],
    ["-n", "4", "--measure", "local"],
    ["--all", "--measure", "occurrences", "-k", "1"],
])
def test_a_collection_ranks_as_its_melodies_and_as_tindel_rank_on_its_database(
        generator, tmp_path, options):
    tunes = [random_melody(generator, generator.randint(5, 25)) for _ in range(4)]
    for index in range(14):
        melody = edited(generator, tunes[index % 4], generator.randint(-5, 5), index % 3)
        # An empty file is skipped by the database; equal melodies tie, the lower path first.
        (tmp_path / "items" / f"s{index % 2}").mkdir(parents=True, exist_ok=True)
        (tmp_path / "items" / f"s{index % 2}" / f"m{index:02}").write_bytes(
            b"" if index == 13 else tunes[0] if index == 12 else melody)
    (tmp_path / "queries").mkdir()
    queries = {}
    for index, tune in enumerate(tunes[:3] + [b"\x3c\x3e"]):
        queries[str(tmp_path / "queries" / f"q{index}")] = tune
        (tmp_path / "queries" / f"q{index}").write_bytes(tune)
    db = tmp_path / "items.db"
    tindel.collect(db, tmp_path / "items")
    collection = tindel.Collection(db)
    measure = options[options.index("--measure") + 1] if "--measure" in options else "global"
    k = 1 if measure == "occurrences" else None
    limit = None if "--all" in options else int(options[1])
    table = tindel.rank(queries, collection, limit=limit, measure=measure, k=k)
    assert table["item"].dtype == object
    pandas.testing.assert_frame_equal(
        table, tindel.rank(queries, dict(collection), limit=limit, measure=measure, k=k))
    pandas.testing.assert_frame_equal(
        tindel.rank(queries, collection, limit=limit, measure=measure, k=k, workers=1), table)
    run = subprocess.run([program("tindel-rank"), "--quiet", *options, "--queries",
                          str(tmp_path / "queries"), str(db)], capture_output=True)
    assert run.returncode == 3, run.stderr  # complete, the empty file skipped
    expected = pandas.read_csv(io.BytesIO(run.stdout), sep="\t", float_precision="round_trip",
                               dtype={"distance": "Int64", "transposition": "Int64", "start": "Int64",
                                      "end": "Int64"} if measure == "occurrences" else None)
    pandas.testing.assert_frame_equal(table, expected)
    empty = tindel.rank([], collection, measure=measure, k=k)
    assert len(empty) == 0 and empty["item"].dtype == object
