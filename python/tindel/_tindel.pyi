# Types of the extension module tindel._tindel, whose functions the package tindel re-exports.
import os
from typing import Any, Dict, Iterable, List, Literal, Optional, Sequence, Tuple, Union

import numpy
import numpy.typing

# A sequence of symbols 0..255: bytes-like, a one-dimensional numpy integer array, or ints.
SequenceLike = Union[
    bytes, bytearray, memoryview, numpy.typing.NDArray[numpy.integer], Sequence[int]
]
Method = Literal["dense", "sparse", "sparsefast", "bitparallel"]
Measure = Literal["global", "normalized", "local", "occurrences"]

__version__: str

class MidiError(ValueError): ...

def indel_distance(a: SequenceLike, b: SequenceLike, *, method: Method = "bitparallel") -> int: ...
def gap_limited_distance(
    a: SequenceLike, b: SequenceLike, alpha: int, *, method: Literal["dense", "sparse"] = "sparse"
) -> Optional[int]: ...
def transposition_invariant_distance(
    a: SequenceLike, b: SequenceLike, *, method: Method = "bitparallel"
) -> Tuple[int, int]: ...
def search(
    pattern: SequenceLike,
    text: SequenceLike,
    k: int,
    *,
    method: Literal["bitparallel", "dense", "sparse"] = "bitparallel",
) -> List[Tuple[int, int, int]]: ...
# (distance, transposition, pairs): pairs are the matched (i, j), 0-based, increasing in both.
Alignment = Tuple[int, int, List[Tuple[int, int]]]

def align(
    a: SequenceLike, b: SequenceLike, *, transposition: Optional[int] = None
) -> Alignment: ...
def align_local(pattern: SequenceLike, text: SequenceLike) -> Alignment: ...
def extract(
    query: SequenceLike,
    choices: Iterable[SequenceLike],
    *,
    limit: Optional[int] = 10,
    measure: Measure = "global",
    workers: int = -1,
    k: Optional[int] = None,
    score_cutoff: Optional[float] = None,
) -> List[Tuple[int, Union[int, float], int]]: ...
def cdist(
    queries: Iterable[SequenceLike],
    choices: Iterable[SequenceLike],
    *,
    measure: Measure = "global",
    workers: int = -1,
    k: Optional[int] = None,
) -> numpy.ndarray: ...
class CollectionError(ValueError): ...

class _Collection:
    def __init__(self, path: Union[str, bytes, os.PathLike]) -> None: ...
    def __len__(self) -> int: ...
    @property
    def path(self) -> str: ...
    @property
    def names(self) -> List[str]: ...
    def __getitem__(self, key: Union[int, str]) -> bytes: ...
    def _batch(self, start: int, count: int) -> List[Tuple[str, bytes]]: ...

def _collect(
    db: Union[str, bytes, os.PathLike],
    paths: Union[None, str, bytes, os.PathLike, Iterable[Union[str, bytes, os.PathLike]]],
    track: Optional[int],
    channel: Optional[int],
    highest: bool,
    workers: int,
) -> Dict[str, int]: ...

# Rows (query, item, value, distance, transposition, end, occurrences, query_length,
# item_length, closest, start) of the best `limit` packed choices per query, for tindel.rank;
# with a Collection as data (offsets and names None), item is the stored path.
def _rank(
    queries: Iterable[SequenceLike],
    data: Union[bytes, _Collection],
    offsets: Optional[numpy.typing.NDArray[numpy.int64]],
    names: Optional[Sequence[str]],
    limit: Optional[int],
    measure: Measure,
    workers: int,
    k: Optional[int],
) -> List[Tuple[int, Union[int, str], Union[int, float], int, int, int, int, int, int, bool,
                int]]: ...
# extract and cdist over the melodies at positions start..end-1 of a Collection, on one thread
# (tindel.dask's tasks): extract's tuples are (position, score, transposition, name, length).
def _extract_span(
    query: SequenceLike,
    collection: _Collection,
    start: int,
    end: int,
    limit: Optional[int],
    measure: Measure,
    k: Optional[int],
) -> List[Tuple[int, Union[int, float], int, str, int]]: ...
def _cdist_span(
    queries: Iterable[SequenceLike],
    collection: _Collection,
    start: int,
    end: int,
    measure: Measure,
    k: Optional[int],
) -> numpy.typing.NDArray[Any]: ...
def notes(text: str) -> bytes: ...
def _alignment_svg(
    a: SequenceLike, b: SequenceLike, *, transposition: Optional[int] = None, local: bool = False
) -> str: ...
def _read_collection(
    roots: List[bytes], ext: Optional[str], track: Optional[int], channel: Optional[int],
    highest: bool
) -> Tuple[List[Tuple[bytes, bytes]], List[Tuple[bytes, str, bool]], int]: ...
def _as_bytes(value: SequenceLike, name: str) -> bytes: ...
def _merge_ranked(
    entries: List[Tuple[int, Union[int, float], int]],
    lengths: List[int],
    query_length: int,
    measure: Measure,
    limit: Optional[int],
) -> List[Tuple[int, Union[int, float], int]]: ...
def _midi_melody(
    data: SequenceLike,
    *,
    track: Optional[int] = None,
    channel: Optional[int] = None,
    highest: bool = False,
) -> bytes: ...
