"""cdist and extract on a Dask cluster (dask.distributed), for collections too big for the cores
of one machine. The work is split into blocks, each run as one task by tindel's C++ code on a
worker; the results are the same as those of tindel.cdist and tindel.extract, whatever the
cluster, the blocks, or workers lost on the way (dask runs the tasks of a lost worker again).

Every worker needs tindel installed, as the client has it. On one machine:

    from distributed import Client, LocalCluster
    import tindel.dask
    client = Client(LocalCluster(n_workers=4, threads_per_worker=1))
    matrix = tindel.dask.cdist(queries, choices, client=client)
"""

from __future__ import annotations

from typing import TYPE_CHECKING, Iterable, List, Optional, Tuple, Union

import numpy
import distributed

from . import _tindel

if TYPE_CHECKING:
    from ._tindel import SequenceLike

__all__ = ["cdist", "extract"]


def _client(client: Optional[distributed.Client]) -> distributed.Client:
    if client is not None:
        if not isinstance(client, distributed.Client):
            raise TypeError(f"client: expected a distributed.Client, got {type(client).__name__}")
        return client
    try:
        return distributed.get_client()
    except ValueError:
        raise ValueError(
            "client: no Dask client to use; pass client= or create a distributed.Client first"
        ) from None


def _block_size(block: int) -> int:
    if isinstance(block, bool) or not isinstance(block, int):
        raise TypeError(f"block: expected an int, got {type(block).__name__}")
    if block < 1:
        raise ValueError(f"block: expected a positive int, got {block}")
    return block


def _sequences(values: Iterable[SequenceLike], name: str) -> List[bytes]:
    # Checked and turned into bytes here, with the messages of the local functions, so that
    # a mistake shows before any task is sent and the tasks carry plain bytes.
    if isinstance(values, (str, bytes)) or not hasattr(values, "__iter__"):
        raise TypeError(f"{name}: expected an iterable of sequences, got {type(values).__name__}")
    return [_tindel._as_bytes(value, f"{name}[{index}]") for index, value in enumerate(values)]


def _spans(size: int, block: int) -> List[Tuple[int, int]]:
    return [(start, min(start + block, size)) for start in range(0, size, block)]


# The tasks. Each runs on one thread of its worker: dask runs as many tasks at once as the
# worker has threads, and the C++ code releases the GIL, so the threads keep the cores busy.
def _cdist_task(queries, choices, measure, k):
    return _tindel.cdist(queries, choices, measure=measure, workers=1, k=k)


def _extract_task(choices, start, query, limit, measure, k):
    best = _tindel.extract(query, choices, limit=limit, measure=measure, workers=1, k=k)
    return [(start + index, score, transposition) for index, score, transposition in best]


def cdist(
    queries: Iterable[SequenceLike],
    choices: Iterable[SequenceLike],
    *,
    client: Optional[distributed.Client] = None,
    block: int = 256,
    measure: str = "global",
    k: Optional[int] = None,
) -> numpy.ndarray:
    """tindel.cdist(queries, choices, measure=measure, k=k) computed on a Dask cluster: the
    matrix is split into blocks of `block` queries by `block` choices, each one task, and
    assembled here. The same numpy matrix as tindel.cdist (int32, float64 for 'normalized').

    client: the distributed.Client to run on; by default the current one.
    """
    rows, columns = _sequences(queries, "queries"), _sequences(choices, "choices")
    size = _block_size(block)
    # The local cdist checks measure and k, and gives the empty matrix of the right type.
    empty = _tindel.cdist([], [], measure=measure, k=k)
    if not rows or not columns:
        return numpy.zeros((len(rows), len(columns)), dtype=empty.dtype)
    runner = _client(client)
    # Each task carries its sequences rather than sharing scattered copies: data that only a
    # task's description holds survives the loss of any worker, so dask can always rerun it.
    # One map call submits them all at once, which costs the scheduler less than a call each.
    places, row_blocks, column_blocks = [], [], []
    for row_start, row_end in _spans(len(rows), size):
        for column_start, column_end in _spans(len(columns), size):
            places.append((slice(row_start, row_end), slice(column_start, column_end)))
            row_blocks.append(rows[row_start:row_end])
            column_blocks.append(columns[column_start:column_end])
    futures = runner.map(_cdist_task, row_blocks, column_blocks, measure=measure, k=k, pure=False)
    place_of = {future.key: place for future, place in zip(futures, places)}
    matrix = numpy.empty((len(rows), len(columns)), dtype=empty.dtype)
    # Each block goes into the matrix as it arrives, so that the finished ones are not all held.
    for future, part in distributed.as_completed(futures, with_results=True):
        matrix[place_of[future.key]] = part
    return matrix


def extract(
    query: SequenceLike,
    choices: Iterable[SequenceLike],
    *,
    client: Optional[distributed.Client] = None,
    block: int = 4096,
    limit: Optional[int] = 10,
    measure: str = "global",
    k: Optional[int] = None,
) -> List[Tuple[int, Union[int, float], int]]:
    """tindel.extract(query, choices, limit=limit, measure=measure, k=k) computed on a Dask
    cluster: each task ranks `block` choices, and the best of every block are merged here. The
    same list of (index, score, transposition) as tindel.extract.

    client: the distributed.Client to run on; by default the current one.
    """
    melody = _tindel._as_bytes(query, "query")
    items = _sequences(choices, "choices")
    size = _block_size(block)
    # The local extract checks limit, measure and k.
    _tindel.extract(melody, [], limit=limit, measure=measure, k=k)
    if not items:
        return []
    runner = _client(client)
    spans = _spans(len(items), size)
    futures = runner.map(_extract_task, [items[start:end] for start, end in spans],
                         [start for start, _ in spans], query=melody, limit=limit, measure=measure,
                         k=k, pure=False)
    candidates = [entry for part in runner.gather(futures) for entry in part]
    # Merged in the library's order of rankings, the one the local extract sorts by.
    lengths = [len(items[index]) for index, _, _ in candidates]
    return _tindel._merge_ranked(candidates, lengths, len(melody), measure, limit)
