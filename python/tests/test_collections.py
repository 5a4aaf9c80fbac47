"""Named collections: notes typed as names, read_collection against tindel-rank's reading of the
same folder, extract and cdist over mappings, extract_one, score_cutoff, svg_local."""

import math
import subprocess
import warnings

import pytest

import tindel
from conftest import program, random_melody, write
from test_midi import notes, smf, track
from test_ranking import MEASURES, collection, k_for  # noqa: F401 (a fixture)


@pytest.mark.parametrize("text, expected", [
    ("C4", [60]),
    ("E4 G4 A4 B4 A4", [64, 67, 69, 71, 69]),
    ("c4,d4 , e4\tF#4\nBb3", [60, 62, 64, 66, 58]),
    ("Cb4 B#3 E#4 Fb4", [59, 60, 65, 64]),
    ("C-1 G9 0 127 60", [0, 127, 0, 127, 60]),
])
def test_notes_are_names_or_midi_numbers(text, expected):
    assert tindel.notes(text) == bytes(expected)


@pytest.mark.parametrize("text, token", [
    ("E4 H4", "'H4'"), ("C#", "'C#'"), ("128", "'128'"), ("G#9", "'G#9'"), ("Cb-1", "'Cb-1'"),
    ("C4x", "'C4x'"), ("E4 -3", "'-3'"), ("C##4", "'C##4'"), ("1e2", "'1e2'"),
])
def test_a_bad_note_is_named(text, token):
    with pytest.raises(ValueError, match=f"^text: {token} is not a note: write a letter A to G"):
        tindel.notes(text)


def test_notes_needs_a_str_with_notes():
    with pytest.raises(ValueError, match="^text: no notes given$"):
        tindel.notes(" , ")
    with pytest.raises(TypeError, match="^text: expected a str, got bytes$"):
        tindel.notes(b"C4")


@pytest.fixture
def folder(tmp_path, generator):
    """A collection folder with raw and MIDI tunes, nested, beside documents and bad files."""
    root = tmp_path / "collection"
    write(root, "tunes/a.pitch", random_melody(generator, 30))
    write(root, "tunes/b.mid", smf(track(*notes(1, [60, 62, 64, 65, 67, 69]))))
    write(root, "variants/a-up.PITCH", random_melody(generator, 40))
    write(root, "variants/deep/c", random_melody(generator, 20))
    write(root, "README.txt", b"About these tunes.\n")
    write(root, "notes/list.csv", b"name,key\n")
    write(root, "empty.pitch", b"")
    write(root, "drums.mid", smf(track(*notes(10, [36, 38]))))
    write(root, "cut.mid", smf(track(*notes(1, [60, 62])))[:-6])
    return root


def test_read_collection_reads_as_tindel_rank_does(folder):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        named = tindel.read_collection(folder)
    assert list(named) == ["tunes/a.pitch", "tunes/b.mid", "variants/a-up.PITCH", "variants/deep/c"]
    assert named["tunes/b.mid"] == bytes([60, 62, 64, 65, 67, 69])
    assert named["tunes/a.pitch"] == (folder / "tunes/a.pitch").read_bytes()
    messages = sorted(str(warning.message) for warning in caught)
    assert len(messages) == 4
    assert messages[0].startswith("left out 2 documents (.txt, .md")
    assert messages[1].startswith(f"skipping '{folder}/cut.mid': damaged MIDI file")
    assert messages[2].startswith(f"skipping '{folder}/drums.mid': no notes")
    assert messages[3] == f"skipping '{folder}/empty.pitch': empty file"
    # tindel-rank ranks the same melodies with the same scores.
    query = named["variants/deep/c"]
    write(folder.parent, "query.pitch", query)
    run = subprocess.run([program("tindel-rank"), "--quiet", "--all", str(folder.parent / "query.pitch"),
                          str(folder)], capture_output=True, text=True)
    assert run.returncode == 3  # some items skipped
    lines = run.stdout.splitlines()[1:]
    expected = [(line.split("\t")[2][len(str(folder)) + 1:], int(line.split("\t")[3])) for line in lines]
    assert [(match.name, match.score) for match in tindel.extract(query, named, limit=None)] == expected


def test_read_collection_takes_extensions_and_midi_choices(folder):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        assert list(tindel.read_collection(folder, ext="pitch, .txt")) == [
            "README.txt", "tunes/a.pitch", "variants/a-up.PITCH"]
    assert [str(w.message) for w in caught] == [
        f"skipping '{folder}/empty.pitch': empty file",
        "left out 5 files of extensions that ext does not list"]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        assert tindel.read_collection(folder, ext="mid", channel=10) == {"drums.mid": bytes([36, 38])}
        assert tindel.read_collection(folder / "tunes" / "b.mid") == {
            str(folder / "tunes" / "b.mid"): bytes([60, 62, 64, 65, 67, 69])}
    with pytest.raises(FileNotFoundError):
        tindel.read_collection(folder / "missing")
    with pytest.raises(ValueError, match="^ext: needs extensions"):
        tindel.read_collection(folder, ext=" , ")
    with pytest.raises(TypeError, match="^ext: expected a str or None"):
        tindel.read_collection(folder, ext=["mid"])


@pytest.mark.parametrize("measure", MEASURES)
def test_mappings_rank_by_name(collection, measure):
    named = {f"tune {index:03}": melody for index, melody in enumerate(collection)}
    query, k = collection[3], k_for(measure)
    by_list = tindel.extract(query, collection, limit=None, measure=measure, k=k)
    by_name = tindel.extract(query, named, limit=None, measure=measure, k=k)
    assert [tuple(match) for match in by_name] == [
        (f"tune {match.index:03}", match.score, match.transposition, match.index) for match in by_list]
    assert tindel.extract_one(query, named, measure=measure, k=k) == by_name[0]
    assert tindel.extract_one(query, {}, measure=measure, k=k) is None
    assert (tindel.cdist(named, named, measure=measure, k=k) ==
            tindel.cdist(collection, collection, measure=measure, k=k)).all()


@pytest.mark.parametrize("measure", MEASURES)
def test_score_cutoff_keeps_what_lies_within_it(collection, measure):
    query, k = collection[5], k_for(measure)
    every = tindel.extract(query, collection, limit=None, measure=measure, k=k)
    scores = sorted({match.score for match in every})
    for cutoff in [scores[0], scores[len(scores) // 2], scores[-1], scores[0] - 0.5,
                   scores[len(scores) // 3] + 0.25, -1, math.inf]:
        def within(score):
            return score >= cutoff if measure == "occurrences" else score <= cutoff
        expected = [match for match in every if within(match.score)]
        for limit in [None, 1, 3]:
            got = tindel.extract(query, collection, limit=limit, measure=measure, k=k, score_cutoff=cutoff)
            assert got == (expected if limit is None else expected[:limit]), (cutoff, limit)
        best = tindel.extract_one(query, collection, measure=measure, k=k, score_cutoff=cutoff)
        assert best == (expected[0] if expected else None)


def test_score_cutoff_is_a_number():
    with pytest.raises(TypeError, match="^score_cutoff: expected an int, a float or None, got str"):
        tindel.extract(b"a", [b"b"], score_cutoff="3")
    with pytest.raises(TypeError, match="^score_cutoff: expected an int, a float or None, got bool"):
        tindel.extract(b"a", [b"b"], score_cutoff=True)
    with pytest.raises(ValueError, match="^score_cutoff: is NaN"):
        tindel.extract(b"a", [b"b"], score_cutoff=math.nan)


def test_svg_local_draws_the_phrase_over_its_passage(generator):
    tune = random_melody(generator, 600, 55, 75)
    phrase = bytes(note + 2 for note in tune[300:315])
    drawing = tindel.svg_local(phrase, tune)
    assert isinstance(drawing, tindel.Svg) and drawing._repr_svg_() == drawing
    distance, transposition, pairs = tindel.align_local(phrase, tune)
    assert (distance, transposition, len(pairs)) == (0, -2, 15)
    assert "item notes 301 to 315 of 600" in drawing
    assert drawing.count('<line class="pair"') == 15
    assert drawing.count('class="stretch"') == 1
    # The passage and 16 notes on each side, at the phrase's scale.
    assert drawing.count('<rect class="note item') == 15 + 2 * 16
    assert drawing.count('<rect class="note item context') == 2 * 16
    assert ">C4</text>" in drawing or ">C5</text>" in drawing
    assert tindel.svg_local(list(phrase), tune) == drawing
    with pytest.raises(TypeError, match="^pattern: "):
        tindel.svg_local("abc", tune)
