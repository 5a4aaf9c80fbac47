"""What tindel.rank and tindel.dask.rank share: the choices packed for the ranking (and for the
trip to a Dask worker), the ranking of a slice of queries, and the rows as a pandas DataFrame of
tindel-rank's columns."""

from __future__ import annotations

from collections.abc import Mapping
from typing import (TYPE_CHECKING, Iterable, Iterator, List, NamedTuple, Optional, Sequence,
                    Tuple, Union)

import numpy

from . import _tindel

if TYPE_CHECKING:
    import pandas

    from ._tindel import SequenceLike

# A row as _tindel._rank gives it: (query, item, value, distance, transposition, end,
# occurrences, query_length, item_length, closest, start), query and item as indices.
Row = Tuple[int, int, Union[int, float], int, int, int, int, int, int, bool, int]


class Packed(NamedTuple):
    """Sequences in one bytes object, sequence i being data[offsets[i]:offsets[i + 1]], with
    their names (None when they have none): two buffers that pickle and travel as they are."""

    data: bytes
    offsets: numpy.ndarray
    names: Optional[List[str]]

    def __len__(self) -> int:  # type: ignore[override]
        return len(self.offsets) - 1


def named_sequences(
    values: Union[Iterable[SequenceLike], Mapping], name: str
) -> Tuple[Optional[List[str]], List[bytes]]:
    """The names (None for an iterable) and the sequences, as bytes, of values: a mapping of str
    names to sequences, or an iterable of sequences. Raises TypeError or ValueError naming the
    argument (name[i] for a sequence, name[key] in a mapping)."""
    names: Optional[List[str]] = [] if isinstance(values, Mapping) else None
    melodies: List[bytes] = []
    for key, melody in each_sequence(values, name):
        if names is not None:
            names.append(key)  # type: ignore[arg-type]
        melodies.append(melody)
    return names, melodies


def each_sequence(values: Union[Iterable[SequenceLike], Mapping],
                  name: str) -> Iterator[Tuple[Optional[str], bytes]]:
    """The (name, sequence as bytes) pairs of values, in order, name None for an iterable: read
    one at a time, so that a caller can pack them a piece at a time. Raises as named_sequences,
    the names of a mapping checked before its first pair."""
    if isinstance(values, Mapping):
        for key in values:
            if not isinstance(key, str):
                raise TypeError(f"{name}: expected str names, got {type(key).__name__}")
        for key in values:
            yield key, _bytes(values[key], f"{name}[{key!r}]")
        return
    if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
        raise TypeError(
            f"{name}: expected an iterable or a mapping of sequences, got {type(values).__name__}")
    for index, value in enumerate(values):
        yield None, _bytes(value, f"{name}[{index}]")


def _bytes(value: SequenceLike, name: str) -> bytes:
    # Bytes are a sequence of symbols as they are (and immutable): kept, not copied, so that a
    # large collection is not held twice.
    return value if type(value) is bytes else _tindel._as_bytes(value, name)


def pack(names: Optional[List[str]], sequences: List[bytes]) -> Packed:
    offsets = numpy.zeros(len(sequences) + 1, dtype=numpy.int64)
    numpy.cumsum([len(sequence) for sequence in sequences], out=offsets[1:])
    return Packed(b"".join(sequences), offsets, names)


def join(pieces: Sequence[Packed]) -> Packed:
    """The pieces end to end as one Packed (the first piece itself when there is one)."""
    if len(pieces) == 1:
        return pieces[0]
    bases = numpy.cumsum([0] + [len(piece.data) for piece in pieces])
    offsets = numpy.concatenate([piece.offsets[:-1] + base for piece, base in zip(pieces, bases)]
                                + [bases[-1:]])
    names = None if pieces[0].names is None else [
        each for piece in pieces for each in piece.names]
    return Packed(b"".join(piece.data for piece in pieces), offsets.astype(numpy.int64), names)


def unpack(choices: Packed, start: int, end: int) -> List[memoryview]:
    """Views of the sequences start..end-1 of choices, without a copy."""
    view = memoryview(choices.data)
    return [view[choices.offsets[i]:choices.offsets[i + 1]] for i in range(start, end)]


def is_collection(value: object) -> bool:
    return isinstance(value, _tindel._Collection)


def rank_rows(queries: List[bytes], start: int, choices: Union[Packed, _tindel._Collection],
              limit: Optional[int], measure: str, k: Optional[int], workers: int) -> List[Row]:
    """The rows of the best `limit` choices for each of queries, the queries counted from start.
    With a Collection as choices, its database is read in C++, and each row's item is the
    melody's stored path instead of an index."""
    if is_collection(choices):
        rows = _tindel._rank(queries, choices, None, None, limit, measure, workers, k)
    else:
        rows = _tindel._rank(queries, choices.data, choices.offsets, choices.names, limit,
                             measure, workers, k)
    return [(row[0] + start,) + row[1:] for row in rows] if start else rows


def check(limit: Optional[int], measure: str, k: Optional[int], workers: int = 1) -> None:
    """Raises the error of the local ranking for a bad limit, measure, k or workers."""
    _tindel._rank([], b"", numpy.zeros(1, dtype=numpy.int64), None, limit, measure, workers, k)


def columns(measure: str) -> List[str]:
    """tindel-rank's columns for the measure."""
    names = ["rank", "query", "item"]
    if measure == "occurrences":
        names.append("occurrences")
    names += ["distance", "transposition"]
    if measure in ("local", "occurrences"):
        names += ["start", "end"]
    return names + ["query_length", "item_length"]


def frame(rows: List[Row], measure: str, query_names: Optional[List[str]],
          item_names: Optional[Union[List[str], Mapping[int, str]]],
          items_named: bool = False) -> pandas.DataFrame:
    """The rows, in the order given (query by query, best first), as tindel-rank's table: a
    DataFrame of its columns, names where there are names (item_names: by index, a list or a
    mapping) and indices otherwise (items_named: the rows' items are names already, those of a
    Collection). Distance, transposition, start and end are missing (pandas.NA) for an
    occurrences row without an occurrence."""
    import pandas

    ranks, previous, rank = [], None, 0
    for row in rows:
        rank = rank + 1 if row[0] == previous else 1
        previous = row[0]
        ranks.append(rank)
    query = [row[0] for row in rows]
    item = [row[1] for row in rows]
    data = {
        "rank": numpy.array(ranks, dtype=numpy.int64),
        "query": [query_names[index] for index in query] if query_names is not None
        else numpy.array(query, dtype=numpy.int64),
        "item": item if items_named else [item_names[index] for index in item]
        if item_names is not None else numpy.array(item, dtype=numpy.int64),
    }
    if measure == "occurrences":
        data["occurrences"] = numpy.array([row[6] for row in rows], dtype=numpy.int64)
        closest = [row[9] for row in rows]
        for column, place in [("distance", 3), ("transposition", 4), ("start", 10), ("end", 5)]:
            data[column] = pandas.array(
                [row[place] if near else None for row, near in zip(rows, closest)], dtype="Int64")
    else:
        data["distance"] = numpy.array([row[2] for row in rows], dtype=numpy.float64
                                       if measure == "normalized" else numpy.int64)
        data["transposition"] = numpy.array([row[4] for row in rows], dtype=numpy.int64)
        if measure == "local":
            data["start"] = numpy.array([row[10] for row in rows], dtype=numpy.int64)
            data["end"] = numpy.array([row[5] for row in rows], dtype=numpy.int64)
    data["query_length"] = numpy.array([row[7] for row in rows], dtype=numpy.int64)
    data["item_length"] = numpy.array([row[8] for row in rows], dtype=numpy.int64)
    table = pandas.DataFrame(data, columns=columns(measure))
    if query_names is not None:
        table["query"] = table["query"].astype(object)
    if item_names is not None or items_named:
        table["item"] = table["item"].astype(object)
    return table
