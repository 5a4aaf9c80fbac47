"""Transposition-invariant indel distances between melodies, and ranking collections by them.

A sequence (a melody as one pitch byte per note, or any byte string) may be given as bytes,
bytearray, memoryview, a one-dimensional numpy integer array or any sequence of ints 0..255.
A transposition t adds t to every symbol of the first sequence (query, pattern), without
wrapping around, so only t in -255..255 can match anything.

    >>> import tindel
    >>> tindel.transposition_invariant_distance(b"\\x3c\\x3e\\x40", b"\\x41\\x43\\x45")
    (0, 5)
    >>> tindel.extract(b"\\x3c\\x3e\\x40", [b"\\x3c\\x40", b"\\x41\\x43\\x45"], limit=1)
    [(1, 0, 5)]

Which notes match, and where a phrase sits in a longer tune:

    >>> tindel.align(b"\x3c\x3e\x40", b"\x41\x43\x45")
    (0, 5, [(0, 0), (1, 1), (2, 2)])
    >>> tindel.align_local(b"\x3c\x3e", b"\x30\x41\x43\x30")
    (0, 5, [(0, 1), (1, 2)])

Functions: indel_distance, gap_limited_distance, transposition_invariant_distance, search,
align, align_local (the C++ library's public functions), svg (an alignment drawn, as
tindel-rank's page draws it), extract and cdist (tindel-rank's ranking, on every core),
read_midi (a MIDI file's melody), Collection and collect (collections in the SQLite databases
of tindel-collect, which extract and cdist read), rank (many queries, the best of a collection
for each, as a pandas DataFrame). tindel.dask runs rank, cdist and extract on a Dask cluster.
Every function releases the GIL while it computes. Ctrl-C stops a long call (cdist, extract,
rank, search, align, align_local, svg) within a few hundredths of a second with
KeyboardInterrupt, and a call whose table or match lists would outgrow the machine's memory
raises MemoryError, saying how much it would need, before it allocates them.
"""

from __future__ import annotations

import os
from typing import TYPE_CHECKING, Dict, Iterable, Iterator, List, Mapping, Optional, Tuple, Union

from ._tindel import (
    CollectionError,
    MidiError,
    __version__,
    align,
    align_local,
    cdist,
    extract,
    gap_limited_distance,
    indel_distance,
    search,
    transposition_invariant_distance,
)
from ._tindel import _alignment_svg, _collect, _Collection, _midi_melody
from . import _rank

if TYPE_CHECKING:
    import pandas

    from ._tindel import SequenceLike

__all__ = [
    "Collection",
    "CollectionError",
    "MidiError",
    "Svg",
    "align",
    "align_local",
    "cdist",
    "collect",
    "extract",
    "gap_limited_distance",
    "indel_distance",
    "rank",
    "read_midi",
    "search",
    "svg",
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
    b's pitches, and b (item) below, as two piano-roll strips (note index across, pitch up); matched notes coloured and
    joined by one line per pair, unmatched notes grey; the transposition and the distance written
    above. A notebook shows the result as a picture.

    a, b: sequences as for indel_distance.
    transposition: an int from -255 to 255, or None (the default) for the one of
        transposition_invariant_distance.

    Raises TypeError or ValueError, naming the argument, for anything else.
    """
    return Svg(_alignment_svg(a, b, transposition=transposition))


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

    extract and cdist take it as their choices and read the database in C++. A Collection can be
    pickled (as its path), so that workers elsewhere open the same file. Raises CollectionError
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
        return (Collection, (self.path,))

    def __repr__(self) -> str:
        return f"tindel.Collection({self.path!r})"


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
    choices: Union[Iterable[SequenceLike], Mapping[str, SequenceLike]],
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
        to sequences. The query and item columns hold the names of a mapping, else the indices.
        Ties go to the lower name (as tindel-rank's paths), else to the lower index.
    limit: how many per query, or None for every choice.
    measure, k, workers: as for extract. An occurrences row without an occurrence has no
        distance, transposition or end (pandas.NA).

    Raises TypeError or ValueError, naming the argument, before anything is ranked.
    """
    query_names, melodies = _rank.named_sequences(queries, "queries")
    item_names, items = _rank.named_sequences(choices, "choices")
    rows = _rank.rank_rows(melodies, 0, _rank.pack(item_names, items), limit, measure, k, workers)
    return _rank.frame(rows, measure, query_names, item_names)
