"""Transposition-invariant indel distances between melodies, and ranking collections by them.

A sequence (a melody as one pitch byte per note, or any byte string) may be given as bytes,
bytearray, memoryview, a one-dimensional numpy integer array or any sequence of ints 0..255.
A transposition t adds t to every symbol of the first sequence (query, pattern), without
wrapping around, so only t in -255..255 can match anything.

    >>> import tindel
    >>> tindel.transposition_invariant_distance(b"\\x3c\\x3e\\x40", b"\\x41\\x43\\x45")
    (0, 5)
    >>> tindel.extract(tindel.notes("C4 D4 E4"), {"a": b"\\x3c\\x40", "b": b"\\x41\\x43\\x45"}, limit=1)
    [Match(name='b', score=0, transposition=5, index=1)]

Which notes match, and where a phrase sits in a longer tune:

    >>> tindel.align(b"\x3c\x3e\x40", b"\x41\x43\x45")
    (0, 5, [(0, 0), (1, 1), (2, 2)])
    >>> tindel.align_local(b"\x3c\x3e", b"\x30\x41\x43\x30")
    (0, 5, [(0, 1), (1, 2)])

Functions: indel_distance, gap_limited_distance, transposition_invariant_distance, search,
align, align_local (the C++ library's public functions), svg and svg_local (an alignment drawn,
as tindel-rank's page draws it), extract, extract_one and cdist (tindel-rank's ranking, on every
core), notes (a melody typed as note names), read_collection (a folder of melodies by name, as
tindel-rank reads it), read_midi (a MIDI file's melody), Collection and collect (collections in
the SQLite databases of tindel-collect, which extract and cdist read), rank (many queries, the
best of a collection for each, as a pandas DataFrame). tindel.dask runs rank, cdist and extract
on a Dask cluster. Every function releases the GIL while it computes. Ctrl-C stops a long call
(cdist, extract, rank, search, align, align_local, svg) within a few hundredths of a second with
KeyboardInterrupt, and a call whose table or match lists would outgrow the machine's memory
raises MemoryError, saying how much it would need, before it allocates them.
"""

from __future__ import annotations

import os
import threading
import warnings
from collections import OrderedDict
from collections.abc import Mapping
from typing import (TYPE_CHECKING, Any, Dict, Iterable, Iterator, List, NamedTuple, Optional,
                    Tuple, Union)

from ._tindel import (
    CollectionError,
    MidiError,
    __version__,
    align,
    align_local,
    gap_limited_distance,
    indel_distance,
    notes,
    search,
    transposition_invariant_distance,
)
from ._tindel import _alignment_svg, _collect, _Collection, _midi_melody, _read_collection
from ._tindel import cdist as _cdist
from ._tindel import extract as _extract
from . import _rank

if TYPE_CHECKING:
    import pandas

    from ._tindel import SequenceLike

__all__ = [
    "Collection",
    "CollectionError",
    "Match",
    "MidiError",
    "Svg",
    "align",
    "align_local",
    "cdist",
    "collect",
    "extract",
    "extract_one",
    "gap_limited_distance",
    "indel_distance",
    "notes",
    "rank",
    "read_collection",
    "read_midi",
    "search",
    "svg",
    "svg_local",
    "transposition_invariant_distance",
]


class Svg(str):
    """The text of an SVG drawing, as svg returns it: a str, which a notebook (Jupyter, IPython)
    shows as the picture it draws; print it or write it to a .svg or .html file to keep it."""

    __slots__ = ()

    def _repr_svg_(self) -> str:
        return str(self)


def svg(a: SequenceLike, b: SequenceLike, *, transposition: Optional[int] = None) -> Svg:
    """The alignment of align(a, b, transposition=transposition) drawn as one self-contained <svg> element,
    the drawing of tindel-rank's page: a (labelled query) above, moved by the transposition onto
    b's pitches, and b (item) below, as two piano-roll strips (note index across, pitch up, a
    pitch axis with note names at the left); matched notes blue and joined by one line per pair,
    unmatched notes vermilion; the transposition and the distance written above. A notebook
    shows the result as a picture. For a phrase inside a longer tune, svg_local draws better.

    a, b: sequences as for indel_distance.
    transposition: an int from -255 to 255, or None (the default) for the one of
        transposition_invariant_distance.

    Raises TypeError or ValueError, naming the argument, for anything else.
    """
    return Svg(_alignment_svg(a, b, transposition=transposition))


def svg_local(pattern: SequenceLike, text: SequenceLike) -> Svg:
    """The alignment of align_local(pattern, text) drawn as tindel-rank's page draws a result of
    --measure local: the passage of text nearest to pattern, shaded, with some of the text on
    each side, and pattern above it at the same scale, moved by the transposition; matched notes
    joined as in svg. A notebook shows the result as a picture.

    pattern, text: sequences as for indel_distance.
    """
    return Svg(_alignment_svg(pattern, text, local=True))


class Match(NamedTuple):
    """One result of extract and extract_one: the choice's name (its key in a mapping of
    choices, else its index), its score under the measure, the transposition that reaches it,
    and its index among the choices."""

    name: Any
    """The key of the choice when choices is a mapping (a read_collection name), else its index."""
    score: Union[int, float]
    """Its value under the measure: a distance (int), a normalized distance (float), or the
    number of occurrences."""
    transposition: int
    """The t of query + t that reaches the score."""
    index: int
    """Its position among the choices (in the mapping's order)."""


def _split(choices: Any) -> "tuple[Optional[List[Any]], Any]":
    """The names and the melodies of choices: a mapping's keys and values, or no names and the
    choices as they are."""
    if isinstance(choices, Mapping):
        return list(choices.keys()), list(choices.values())
    return None, choices


def extract(
    query: SequenceLike,
    choices: Any,
    *,
    limit: Optional[int] = 10,
    measure: str = "global",
    workers: int = -1,
    k: Optional[int] = None,
    score_cutoff: Optional[Union[int, float]] = None,
) -> List[Match]:
    """The best `limit` choices for query, best first, as Match named tuples
    (name, score, transposition, index): name is the choice's key when choices is a mapping
    (such as read_collection gives), else its index; score its value under the measure;
    transposition the t of query + t that reaches it; index its position among the choices.
    Ties go to the lower index. The same ranking as tindel-rank's, which prunes choices that
    cannot enter the list.

    To find a phrase inside longer tunes, use measure='local': the default 'global' compares
    whole melodies, so it ranks short choices first for a short query.

    query: a sequence (bytes, bytearray, memoryview, a numpy integer array, a sequence of ints
        0..255, or tindel.notes("E4 G4 A4")).
    choices: a mapping of names to such sequences (read_collection's), a tindel.Collection (read
        from its database in C++, named by the stored paths), or an iterable of sequences (a
        list, a tuple, the rows of a 2-D uint8 array...).
    limit: how many to return, or None for every choice.
    measure: 'global' (the default): d_ID^t, an int, smallest first;
        'normalized': d_ID^t / (len(query) + len(choice)), a float, smallest first;
        'local': the least indel distance of query + t to a passage of the choice, smallest
        first: the measure for a phrase;
        'occurrences': the number of end positions of the choice within distance k of some
        query + t, an int, most first.
    workers: threads to use, -1 for every core.
    k: for measure='occurrences' only, the largest distance that counts.
    score_cutoff: keep only choices whose score is at most this (at least this for
        'occurrences'); the ranking prunes from it at once. None keeps every choice.
    """
    names, melodies = _split(choices)
    best = _extract(query, melodies, limit=limit, measure=measure, workers=workers, k=k,
                    score_cutoff=score_cutoff)
    if isinstance(melodies, Collection):
        # Read in C++, with the stored paths as names.
        return [Match(name, score, transposition, index)
                for index, score, transposition, name in best]
    return [Match(index if names is None else names[index], score, transposition, index)
            for index, score, transposition in best]


def extract_one(
    query: SequenceLike,
    choices: Any,
    *,
    measure: str = "global",
    workers: int = -1,
    k: Optional[int] = None,
    score_cutoff: Optional[Union[int, float]] = None,
) -> Optional[Match]:
    """The best choice for query as a Match (name, score, transposition, index), or None when
    there are no choices or none within score_cutoff. The arguments are those of extract; for a
    phrase, measure='local'."""
    best = extract(query, choices, limit=1, measure=measure, workers=workers, k=k,
                   score_cutoff=score_cutoff)
    return best[0] if best else None


def cdist(
    queries: Any,
    choices: Any,
    *,
    measure: str = "global",
    workers: int = -1,
    k: Optional[int] = None,
) -> Any:
    """The score of every query against every choice as a numpy matrix of len(queries) rows
    and len(choices) columns: numpy.int32 for the measures 'global', 'local' and 'occurrences',
    numpy.float64 for 'normalized'. The measures, workers and k are those of extract; for
    phrases inside longer tunes, measure='local'.

    queries, choices: mappings of names to sequences (the rows and columns in the mappings'
        order) or iterables of sequences, as choices of extract.
    """
    return _cdist(_split(queries)[1], _split(choices)[1], measure=measure, workers=workers, k=k)


def read_collection(
    folder: Union[str, bytes, os.PathLike],
    *,
    ext: Optional[str] = None,
    track: Optional[int] = None,
    channel: Optional[int] = None,
    highest: bool = False,
) -> Dict[str, bytes]:
    """The melodies of the files in folder (read recursively, links followed) by name, read as
    tindel-rank reads a collection: a file that starts with MThd is MIDI (its melody taken as
    read_midi takes it), any other file raw pitch bytes. Names are the paths relative to folder
    ('tunes/coleraine-8.mid'), in order; folder may also be one file, named as given.

    ext: the only extensions to read, such as "mid,pitch"; by default every file but documents
        (.txt, .md, .pdf, .html, .json, .csv, pictures and the like).
    track, channel, highest: the choice of notes in MIDI files, as for read_midi.

    A file that gives no melody (empty, damaged MIDI, only percussion, unreadable) becomes a
    warning (the warnings module) and is left out, and so does one line counting the documents
    left out. Raises FileNotFoundError when folder does not exist.
    """
    root = os.fsencode(folder)
    if not os.path.exists(root):
        raise FileNotFoundError(2, "No such file or directory", os.fsdecode(folder))
    melodies, skipped, left_out = _read_collection([root], ext, track, channel, highest)
    for path, reason, kept in skipped:
        warnings.warn(f"'{os.fsdecode(path)}': {reason}" if kept else
                      f"skipping '{os.fsdecode(path)}': {reason}", stacklevel=2)
    if left_out:
        plural = "" if left_out == 1 else "s"
        warnings.warn(f"left out {left_out} document{plural} (.txt, .md, .pdf, .html, .json, .csv "
                      "and the like; ext= reads only the extensions it lists)" if ext is None else
                      f"left out {left_out} file{plural} of extensions that ext does not list",
                      stacklevel=2)
    prefix = root.rstrip(b"/") + b"/"
    named = {}
    for path, melody in melodies:
        name = path[len(prefix):] if path.startswith(prefix) else path
        named[os.fsdecode(name)] = melody
    return dict(sorted(named.items()))


def read_midi(
    path: Union[str, bytes, os.PathLike],
    *,
    track: Optional[int] = None,
    channel: Optional[int] = None,
    highest: bool = False,
) -> bytes:
    """The melody of the Standard MIDI File at path as pitch bytes (MIDI note numbers 0..127),
    one per sounding note-on in time order, as tindel-rank and midi2pitch take it.

    track: the notes of that track (from 1); by default the first track that holds a note, or
        every track when a channel is given.
    channel: the notes of that channel (1 to 16); by default every channel but the percussion
        channel 10.
    highest: keep only the highest of the notes struck together.

    Raises OSError (FileNotFoundError, ...) when the file cannot be read, and MidiError (a
    ValueError) naming the path when it is not a MIDI file that can be read or holds no note of
    the choice.
    """
    with open(path, "rb") as file:
        data = file.read()
    try:
        return _midi_melody(data, track=track, channel=channel, highest=highest)
    except MidiError as error:
        raise MidiError(f"{os.fsdecode(path)}: {error}") from None


class Collection(_Collection):
    """A collection of melodies in a database that tindel-collect (or collect) built, opened
    at path (str, bytes or os.PathLike). Nothing is loaded but the ids of its melodies:

    len(collection): the number of melodies (items skipped when it was built left out).
    collection.names: their names (the paths they were read from), in order.
    collection[i], collection[name]: a melody as pitch bytes, by index (negative ones count from
        the end) or by name; IndexError, KeyError when there is none.
    iter(collection): (name, melody) pairs in order, read a batch at a time.
    collection.batches(size): lists of up to size (name, melody) pairs, in order.

    extract, cdist and rank (and those of tindel.dask) take it as their choices and read the
    database in C++. A Collection can be pickled (as its path), so that workers elsewhere open
    the same file: unpickling opens each path once per process, and again once the file has
    changed (rebuilt, replaced or updated), keeping the last few opened. Raises CollectionError
    (a ValueError) when path is not a tindel database, or one of a newer schema.
    """

    def batches(self, size: int = 10000) -> Iterator[List[Tuple[str, bytes]]]:
        """The melodies as lists of up to size (name, melody) pairs, in order; only one list
        is held at a time."""
        if not isinstance(size, int) or isinstance(size, bool) or size < 1:
            raise ValueError(f"size must be a positive int, not {size!r}")
        start = 0
        while start < len(self):
            batch = self._batch(start, size)
            if not batch:
                return
            start += len(batch)
            yield batch

    def __iter__(self) -> Iterator[Tuple[str, bytes]]:
        for batch in self.batches():
            yield from batch

    def __reduce__(self):
        return (_opened, (self.path,))

    def __repr__(self) -> str:
        return f"tindel.Collection({self.path!r})"


# The Collections that unpickling opened in this process, by path, with the identity of their
# files when opened, the latest used last: a Dask worker gets a call's Collection as its path,
# and opens it once for all the calls while the file stays the same.
_opened_collections: "OrderedDict[str, Tuple[Any, Collection]]" = OrderedDict()
_opened_lock = threading.Lock()
_OPENED_MOST = 8


def _file_identity(path: str) -> Any:
    """What changes when the database at path is rebuilt, replaced or updated: the file's device,
    inode, size and time of change, and the size of its write-ahead log, where an update lands
    until it is copied into the file (missing and empty alike: readers open and remove it)."""
    status = os.stat(path)
    try:
        log = os.stat(path + "-wal").st_size
    except FileNotFoundError:
        log = 0
    return (status.st_dev, status.st_ino, status.st_size, status.st_mtime_ns, log)


def _opened(path: str) -> "Collection":
    """The Collection at path, the one opened before in this process if the file is the same."""
    # The identity is taken before the file is opened: a change between the two only makes
    # the next call open it again. A missing file raises what Collection raises.
    try:
        identity = _file_identity(path)
    except OSError:
        return Collection(path)
    with _opened_lock:
        entry = _opened_collections.get(path)
        if entry is not None and entry[0] == identity:
            _opened_collections.move_to_end(path)
            return entry[1]
    collection = Collection(path)
    with _opened_lock:
        _opened_collections[path] = (identity, collection)
        _opened_collections.move_to_end(path)
        while len(_opened_collections) > _OPENED_MOST:
            _opened_collections.popitem(last=False)
    return collection


def collect(
    db: Union[str, bytes, os.PathLike],
    paths: Union[None, str, bytes, os.PathLike, Iterable[Union[str, bytes, os.PathLike]]],
    *,
    track: Optional[int] = None,
    channel: Optional[int] = None,
    highest: bool = False,
    workers: int = -1,
) -> Dict[str, int]:
    """Builds the database db (a file, made when missing) from the melodies of paths (a file or
    folder, or a list of them; folders read recursively), as tindel-collect does, or updates it:
    only files added or changed are read and the ones gone removed; with paths None, from those
    it was built from. Returns the counts {'added', 'updated', 'removed', 'unchanged', 'skipped'}.

    track, channel, highest: the MIDI choice, as for read_midi; when none is given an update
    keeps the database's.
    workers: threads reading files, -1 for every core.

    Raises CollectionError (a ValueError), leaving the file as it was, when db cannot be written
    or is not a tindel database (or one of a newer schema).
    """
    return _collect(db, paths, track, channel, highest, workers)


def rank(
    queries: Union[Iterable[SequenceLike], Mapping[str, SequenceLike]],
    choices: Union[Iterable[SequenceLike], Mapping[str, SequenceLike], Collection],
    *,
    limit: Optional[int] = 10,
    measure: str = "global",
    k: Optional[int] = None,
    workers: int = -1,
) -> pandas.DataFrame:
    """The best `limit` choices for each query, as tindel-rank --queries ranks a collection: a
    pandas DataFrame of tindel-rank's columns, query by query in the order given, best first:
    rank (1, 2, ... within the query), query, item, occurrences (that measure only), distance,
    transposition, end (local and occurrences), query_length, item_length.

    queries, choices: iterables of sequences (as choices of extract), or mappings of str names
        to sequences; choices may be a Collection, whose database is read in C++ (the item
        column then holds the stored paths: tindel-rank's table on that database). The query
        and item columns hold the names of a mapping, else the indices. Ties go to the lower
        name (as tindel-rank's paths), else to the lower index.
    limit: how many per query, or None for every choice.
    measure, k, workers: as for extract. An occurrences row without an occurrence has no
        distance, transposition or end (pandas.NA).

    Raises TypeError or ValueError, naming the argument, before anything is ranked.
    """
    query_names, melodies = _rank.named_sequences(queries, "queries")
    if _rank.is_collection(choices):
        rows = _rank.rank_rows(melodies, 0, choices, limit, measure, k, workers)
        return _rank.frame(rows, measure, query_names, None, items_named=True)
    item_names, items = _rank.named_sequences(choices, "choices")
    rows = _rank.rank_rows(melodies, 0, _rank.pack(item_names, items), limit, measure, k, workers)
    return _rank.frame(rows, measure, query_names, item_names)
