"""tindel.Collection and tindel.collect over tindel-collect's databases: the melodies as the
files hold them, extract and cdist as over the same melodies in a list, updates, and bad
databases refused with the file left as it was."""

import os
import pickle
import random
import sqlite3
import subprocess

import numpy
import pytest

import tindel
from conftest import program, random_melody


@pytest.fixture
def folder(tmp_path):
    generator = random.Random(24)
    root = tmp_path / "c"
    for i in range(60):
        path = root / f"s{i % 3}" / f"m{i:02d}.pitch"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(random_melody(generator, generator.randint(1, 50)))
    (root / "empty").write_bytes(b"")
    return root


def melodies_of(root):
    """The melodies of the folder's files as the collection names them, by name."""
    return {str(path): path.read_bytes() for path in root.rglob("*") if path.is_file()
            and path.stat().st_size > 0}


def test_collect_then_the_collection_holds_each_file(folder, tmp_path):
    db = tmp_path / "c.db"
    assert tindel.collect(db, folder) == {
        "added": 60, "updated": 0, "removed": 0, "unchanged": 0, "skipped": 1}
    collection = tindel.Collection(db)
    expected = melodies_of(folder)
    assert len(collection) == 60
    assert sorted(collection.names) == sorted(expected)
    assert {name: collection[name] for name in collection.names} == expected
    assert [collection[i] for i in range(len(collection))] == [expected[n] for n in collection.names]
    assert collection[-1] == expected[collection.names[-1]]
    assert list(collection) == [(n, expected[n]) for n in collection.names]
    batches = list(collection.batches(7))
    assert [len(b) for b in batches] == [7] * 8 + [4]
    assert [pair for batch in batches for pair in batch] == list(collection)
    assert pickle.loads(pickle.dumps(collection)).names == collection.names
    with pytest.raises(IndexError):
        collection[60]
    with pytest.raises(KeyError):
        collection[str(folder / "empty")]
    with pytest.raises(TypeError):
        collection[1.5]
    with pytest.raises(ValueError):
        next(collection.batches(0))


def test_extract_and_cdist_read_the_collection_as_they_read_a_list(folder, tmp_path):
    db = tmp_path / "c.db"
    subprocess.run([program("tindel-collect"), "--quiet", str(db), str(folder)], check=False)
    collection = tindel.Collection(db)
    melodies = [melody for _, melody in collection]
    generator = random.Random(5)
    queries = [melodies[3], random_melody(generator, 20), melodies[10][2:9]]
    for query in queries:
        for measure, k in [("global", None), ("normalized", None), ("local", None),
                           ("occurrences", 2)]:
            for limit in [1, 5, None]:
                listed = tindel.extract(query, melodies, limit=limit, measure=measure, k=k)
                stored = tindel.extract(query, collection, limit=limit, measure=measure, k=k)
                # Ties go by index in a list and by name in a collection: compare the scores,
                # and each result's name against its index.
                assert [s[1] for s in stored] == [s[1] for s in listed], (measure, limit)
                for name, value, transposition, index in stored:
                    assert collection.names[index] == name
                    assert melodies[index] == collection[name]
                    single = tindel.extract(query, [melodies[index]], limit=1, measure=measure,
                                            k=k)
                    assert single[0][1:3] == (value, transposition)
        assert (tindel.cdist([query], collection) == tindel.cdist([query], melodies)).all()
    normalized = tindel.cdist(queries, collection, measure="normalized")
    assert normalized.dtype == numpy.float64 and normalized.shape == (3, 60)
    assert (normalized == tindel.cdist(queries, melodies, measure="normalized")).all()


def test_collect_updates_only_what_changed(folder, tmp_path):
    db = tmp_path / "c.db"
    tindel.collect(db, [folder])
    (folder / "s0" / "m00.pitch").write_bytes(b"\x3c\x3e\x40\x41")
    (folder / "s1" / "m01.pitch").unlink()
    (folder / "new.pitch").write_bytes(b"\x40")
    assert tindel.collect(db, None) == {
        "added": 1, "updated": 1, "removed": 1, "unchanged": 58, "skipped": 1}
    collection = tindel.Collection(db)
    assert collection[str(folder / "s0" / "m00.pitch")] == b"\x3c\x3e\x40\x41"
    assert str(folder / "s1" / "m01.pitch") not in collection.names


def test_bad_databases_are_refused_and_left_alone(folder, tmp_path):
    text = tmp_path / "text.db"
    text.write_bytes(b"plain text\n")
    plain = tmp_path / "plain.db"
    with sqlite3.connect(plain) as connection:
        connection.execute("CREATE TABLE t (x)")
    newer = tmp_path / "newer.db"
    tindel.collect(newer, folder)
    with sqlite3.connect(newer) as connection:
        connection.execute("PRAGMA user_version = 7")
    for path, message in [(text, "is not a tindel database"),
                          (plain, "is not a tindel database"),
                          (newer, "newer than the 3 this tindel reads")]:
        before = path.read_bytes()
        with pytest.raises(tindel.CollectionError, match=message):
            tindel.collect(path, folder)
        with pytest.raises(tindel.CollectionError, match=message):
            tindel.Collection(path)
        assert path.read_bytes() == before
    with pytest.raises(tindel.CollectionError, match="cannot write the database"):
        tindel.collect(tmp_path / "missing" / "x.db", folder)
    assert not (tmp_path / "missing").exists()
    with pytest.raises(TypeError):
        tindel.collect(tmp_path / "y.db", folder, track="1")


def test_the_spans_of_dask_tasks_rank_their_part_of_the_collection(folder, tmp_path):
    # _extract_span and _cdist_span (a tindel.dask task over part of a Collection, the C++ code
    # reading the span): the columns of the whole matrix, and the ranking of the span's melodies
    # with ties going to the lower name, as over the whole Collection.
    db = tmp_path / "c.db"
    tindel.collect(db, folder)
    collection = tindel.Collection(db)
    melodies = [melody for _, melody in collection]
    generator = random.Random(6)
    queries = [melodies[4], random_melody(generator, 15), melodies[20][1:8]]
    for measure, k in [("global", None), ("normalized", None), ("local", None),
                       ("occurrences", 2)]:
        whole = tindel.cdist(queries, collection, measure=measure, k=k)
        for start, end in [(0, 60), (0, 1), (13, 41), (59, 60), (30, 30), (50, 90), (70, 80)]:
            part = tindel._tindel._cdist_span(queries, collection, start, end, measure, k)
            assert part.dtype == whole.dtype and part.shape == (3, len(range(start, min(end, 60))))
            assert part.tolist() == whole[:, start:end].tolist(), (measure, start, end)
            span = sorted((collection.names[i], i) for i in range(start, min(end, 60)))
            for query in queries:
                for limit in [1, 4, None]:
                    expected = tindel.extract(query, [collection[i] for _, i in span],
                                              limit=limit, measure=measure, k=k)
                    found = tindel._tindel._extract_span(query, collection, start, end, limit,
                                                         measure, k)
                    assert found == [(span[j][1], score, transposition, span[j][0],
                                      len(melodies[span[j][1]]))
                                     for _, score, transposition, j in expected], (measure, limit)
    with pytest.raises(TypeError, match="^collection: expected a tindel.Collection"):
        tindel._tindel._extract_span(b"ab", [b"ab"], 0, 1, 1, "global", None)
    with pytest.raises(ValueError, match="^k:"):
        tindel._tindel._cdist_span([b"ab"], collection, 0, 1, "occurrences", None)


def test_unpickling_opens_a_database_once_until_the_file_changes(folder, tmp_path):
    # What a Dask worker does with the Collection of each call: the same object while the file
    # stays the same, a new one once it is updated in place or replaced by another file.
    db = tmp_path / "c.db"
    tindel.collect(db, folder)
    first = pickle.loads(pickle.dumps(tindel.Collection(db)))
    assert pickle.loads(pickle.dumps(first)) is first
    (folder / "s0" / "m00.pitch").write_bytes(b"\x3c\x3e\x40\x41")
    (folder / "new.pitch").write_bytes(b"\x40\x41")
    tindel.collect(db, None)
    updated = pickle.loads(pickle.dumps(first))
    assert updated is not first and len(updated) == 61
    assert updated[str(folder / "s0" / "m00.pitch")] == b"\x3c\x3e\x40\x41"
    assert pickle.loads(pickle.dumps(first)) is updated
    other = tmp_path / "other.db"
    tindel.collect(other, folder / "s1")
    os.replace(other, db)
    replaced = pickle.loads(pickle.dumps(updated))
    assert replaced is not updated and replaced.names == tindel.Collection(db).names
    assert len(replaced) == 20
    assert (tindel.cdist([b"\x40\x41"], replaced) == tindel.cdist([b"\x40\x41"],
                                                                   [m for _, m in replaced])).all()
    os.unlink(db)
    with pytest.raises(tindel.CollectionError):
        pickle.loads(pickle.dumps(replaced))
