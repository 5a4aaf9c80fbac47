"""rank, cdist and extract on a Dask cluster (dask.distributed), for collections too big for the
cores of one machine. The results are those of tindel.rank, tindel.cdist and tindel.extract,
whatever the cluster, the chunks, or workers lost on the way (dask runs the tasks of a lost
worker again).

The choices reach each worker once: they are scattered to every worker (broadcast) before the
tasks are sent, in pieces of about PIECE_BYTES that the client packs one at a time, and every
task names the pieces it reads instead of carrying them. A tindel.Collection travels as its
path: each worker process opens the database there once (again when the file changes), and the
C++ code reads it. The tasks of rank are chunks of queries, each returning only the best `limit`
rows of its queries, so that the client holds queries x limit rows whatever the collection's
size, and adds to the caller's melodies no more than a piece or two.

Every worker must run a Python that has tindel installed, of the same version as the client's
(see the README's cluster section). On one machine, in a script (the guard matters: the workers
are processes that import the script):

    from distributed import Client, LocalCluster
    import tindel.dask

    if __name__ == "__main__":
        with LocalCluster(n_workers=4, threads_per_worker=1) as cluster, Client(cluster) as client:
            table = tindel.dask.rank(queries, choices, client=client)
"""

from __future__ import annotations

import math
import time
from collections.abc import Mapping
from typing import TYPE_CHECKING, Any, Dict, Iterable, Iterator, List, Optional, Tuple, Union

import numpy
import distributed

from . import Match, _rank, _split, _tindel

if TYPE_CHECKING:
    import pandas

    from ._tindel import SequenceLike

__all__ = ["cdist", "extract", "rank"]

# The tasks per thread of the cluster by default: enough to keep every thread busy while the
# last tasks finish, few enough that the scheduler's cost per task stays small.
TASKS_PER_THREAD = 4

# The most cells of one cdist task by default (64 MB of int32), so that no result block
# outgrows a worker's memory.
CELLS_PER_TASK = 1 << 24

# About the most bytes (notes, offsets and names) of one piece of the choices that the client
# scatters: it packs and sends one piece at a time, freeing each once sent, so that what it
# holds beside the caller's own melodies stays that size whatever the collection's. Big enough
# that the scatter's round trips cost little beside the ranking.
PIECE_BYTES = 1 << 19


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


def _positive(value: Optional[int], name: str) -> Optional[int]:
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name}: expected an int, got {type(value).__name__}")
    if value < 1:
        raise ValueError(f"{name}: expected a positive int, got {value}")
    return value


def _deadline(timeout: Optional[float]) -> Optional[float]:
    if timeout is None:
        return None
    if isinstance(timeout, bool) or not isinstance(timeout, (int, float)):
        raise TypeError(f"timeout: expected a number of seconds, got {type(timeout).__name__}")
    if not timeout > 0:
        raise ValueError(f"timeout: expected a positive number of seconds, got {timeout}")
    return time.monotonic() + timeout


class _Run:
    """One call on the cluster: its client, its deadline, and what it has put there, released
    when the call ends (cancelled when it fails, so that no task of it runs on)."""

    def __init__(self, client: distributed.Client, timeout: Optional[float], what: str):
        self.client, self.timeout, self.what = client, timeout, what
        self.deadline = _deadline(timeout)
        self.shared: List[distributed.Future] = []
        self.tasks: List[distributed.Future] = []
        self.workers_seen = False

    def __enter__(self) -> "_Run":
        return self

    def __exit__(self, kind: Any, *error: Any) -> None:
        # On success, dropping the futures releases their keys. On failure they are cancelled,
        # the tasks before the data they need: the scheduler forgets a cancelled key's
        # dependents, and would wait a second for each of them to appear if they came after.
        if kind is not None:
            for futures in [self.tasks, self.shared]:
                if futures:
                    self.client.cancel(futures)
        self.tasks, self.shared = [], []

    def remaining(self) -> Optional[float]:
        if self.deadline is None:
            return None
        left = self.deadline - time.monotonic()
        if left <= 0:
            self.expired()
        return left

    def expired(self) -> None:
        raise TimeoutError(f"{self.what}: not done within {self.timeout} s")

    def threads(self) -> int:
        """The threads of the cluster's workers, once there is one."""
        try:
            self.client.wait_for_workers(1, timeout=self.remaining())
        except TimeoutError:
            self.expired()
        return max(1, sum(self.client.nthreads().values()))

    def share(self, value: Any, broadcast: bool = True) -> distributed.Future:
        """value on every worker (broadcast) or on one, sent once."""
        # Once there is a worker: scatter's own wait for one fails without a timeout.
        if not self.workers_seen:
            self.threads()
            self.workers_seen = True
        try:
            [future] = self.client.scatter([value], broadcast=broadcast, hash=False,
                                           timeout=self.remaining())
        except TimeoutError:
            self.expired()
        self.shared.append(future)
        return future

    def results(self, task, *lists: List[Any], **shared: Any) -> List[Any]:
        """task's result for each element of lists (one task each), in order."""
        futures = self.client.map(task, *lists, **shared, pure=False)
        self.tasks += futures
        # Each future waited for through its own client (distributed.wait takes the default
        # one), without fetching its result; then all are fetched at once.
        try:
            for future in futures:
                future.exception(timeout=self.remaining())
        except TimeoutError:
            self.expired()
        return self.client.gather(futures)

    def share_pieces(self, values: Any) -> List[Tuple[int, int, distributed.Future]]:
        """The sequences of values (as _readable gives them) on every worker, in pieces of about
        PIECE_BYTES packed one at a time, each dropped here once sent: (first, end, future) of
        each piece, in order. The pieces carry the names of a mapping."""
        pieces = []
        for first, piece in _pieces(values):
            pieces.append((first, first + len(piece), self.share(piece, broadcast=False)))
            del piece  # before the next piece is packed
        # Then copied to every worker in one go, the workers sending each other the pieces side
        # by side: a broadcast of each piece would wait for its copies before the next is sent.
        try:
            self.client.replicate([future for _, _, future in pieces],
                                  callback_timeout=self.remaining())
        except TimeoutError:
            self.expired()
        return pieces


def _readable(values: Any, name: str) -> Tuple[Any, int]:
    """values, which may be read again (unless an iterator, whose values are then held in a
    list), and its length, after a check of every sequence: TypeError or ValueError naming the
    bad one, as tindel.rank raises, before anything is sent. Nothing else is copied: the caller
    holds the melodies, and they are packed a piece at a time when they are sent."""
    if (not isinstance(values, Mapping) and hasattr(values, "__iter__")
            and not isinstance(values, (str, bytes)) and iter(values) is values):
        values = list(values)
    count = 0
    for _ in _rank.each_sequence(values, name):
        count += 1
    return values, count


def _pieces(values: Any) -> Iterator[Tuple[int, _rank.Packed]]:
    """The sequences of values packed in pieces of about PIECE_BYTES, in order, with the position
    of each piece's first sequence."""
    named = isinstance(values, Mapping)
    names: List[str] = []
    melodies: List[bytes] = []
    first = size = 0
    for key, melody in _rank.each_sequence(values, "choices"):
        melodies.append(melody)
        size += len(melody) + 8
        if named:
            names.append(key)  # type: ignore[arg-type]
            size += len(key) + 8  # type: ignore[arg-type]
        if size >= PIECE_BYTES:
            yield first, _rank.pack(names if named else None, melodies)
            first += len(melodies)
            names, melodies, size = [], [], 0
    if melodies:
        yield first, _rank.pack(names if named else None, melodies)


def _covering(pieces: List[Tuple[int, int, distributed.Future]], start: int,
              end: int) -> Tuple[int, List[distributed.Future]]:
    """The pieces that hold the sequences start..end-1: the first one's first position, and
    their futures in order."""
    held = [(first, future) for first, last, future in pieces if first < end and last > start]
    return held[0][0], [future for _, future in held]


def _names_of(keys: Iterable[str], wanted: Iterable[int]) -> Dict[int, str]:
    """The keys at the positions wanted, by position: the names of the rows, found without a
    list of every key."""
    wanted = set(wanted)
    return {index: key for index, key in enumerate(keys) if index in wanted}


def _spans(size: int, block: int) -> List[Tuple[int, int]]:
    return [(start, min(start + block, size)) for start in range(0, size, block)]


# The tasks. Each runs on one thread of its worker: dask runs as many tasks at once as the
# worker has threads, and the C++ code releases the GIL, so the threads keep the cores busy.
# Their choices are a Collection (the C++ code reads the database), or the pieces that hold
# their sequences, the first of them starting at position base.
def _rank_task(queries, start, choices, limit, measure, k):
    if not _rank.is_collection(choices):
        choices = _rank.join(choices)
    return _rank.rank_rows(queries, start, choices, limit, measure, k, 1)


def _views(pieces, base, start, end):
    """Views of the sequences start..end-1 of the pieces, without a copy."""
    views = []
    for piece in pieces:
        views += _rank.unpack(piece, max(start - base, 0), min(end - base, len(piece)))
        base += len(piece)
    return views


def _cdist_task(queries, start, end, base, choices, measure, k):
    if _rank.is_collection(choices):
        return _tindel._cdist_span(queries, choices, start, end, measure, k)
    return _tindel.cdist(queries, _views(choices, base, start, end), measure=measure, workers=1,
                         k=k)


def _extract_task(start, end, base, choices, query, limit, measure, k):
    """(position, score, transposition, name or None, length) of the best of the span."""
    if _rank.is_collection(choices):
        return _tindel._extract_span(query, choices, start, end, limit, measure, k)
    views = _views(choices, base, start, end)
    best = _tindel.extract(query, views, limit=limit, measure=measure, workers=1, k=k)
    return [(start + index, score, transposition, None, len(views[index]))
            for index, score, transposition in best]


def rank(
    queries: Union[Iterable[SequenceLike], Mapping[str, SequenceLike]],
    choices: Union[Iterable[SequenceLike], Mapping[str, SequenceLike], _tindel._Collection],
    *,
    client: Optional[distributed.Client] = None,
    limit: Optional[int] = 10,
    measure: str = "global",
    k: Optional[int] = None,
    chunk: Optional[int] = None,
    timeout: Optional[float] = None,
) -> pandas.DataFrame:
    """tindel.rank(queries, choices, limit=limit, measure=measure, k=k) computed on a Dask
    cluster: the same DataFrame. The choices are scattered to every worker once, in pieces (a
    Collection as its path: every worker must read the database at that path, and each worker
    process opens it once, again when the file changes); each
    task ranks `chunk` queries against all of them and returns the best `limit` rows of each
    (with a Collection, the rows name their items by the stored paths).

    client: the distributed.Client to run on; by default the current one.
    chunk: the queries per task; by default enough tasks for 4 per thread of the cluster.
    timeout: seconds after which the call gives up, cancels what it started and raises
        TimeoutError; by default it waits as long as it takes.
    """
    query_names, melodies = _rank.named_sequences(queries, "queries")
    collection = _rank.is_collection(choices)
    # The caller's melodies, not copied: packed a piece at a time when scattered.
    items, count = (choices, len(choices)) if collection else _readable(choices, "choices")
    _rank.check(limit, measure, k)
    size = _positive(chunk, "chunk")
    _deadline(timeout)
    rows: List[_rank.Row] = []
    if melodies and count:
        with _Run(_client(client), timeout, "tindel.dask.rank") as run:
            if size is None:
                size = math.ceil(len(melodies) / (TASKS_PER_THREAD * run.threads()))
            # A Collection travels as its path and is opened once by each worker process.
            shared = run.share(items) if collection else [
                future for _, _, future in run.share_pieces(items)]
            spans = _spans(len(melodies), size)
            parts = run.results(_rank_task, [melodies[start:end] for start, end in spans],
                                [start for start, _ in spans], choices=shared, limit=limit,
                                measure=measure, k=k)
        rows = [row for part in parts for row in part]
    item_names = _names_of(items, (row[1] for row in rows)) if isinstance(items, Mapping) else None
    return _rank.frame(rows, measure, query_names, item_names, items_named=collection)


def _cdist_blocks(rows: int, columns: int, threads: int) -> Tuple[int, int]:
    """Queries and choices per cdist task: at least TASKS_PER_THREAD tasks per thread where the
    matrix allows, the queries split first, at most CELLS_PER_TASK cells each."""
    tasks = TASKS_PER_THREAD * threads
    row_block = math.ceil(rows / tasks)
    column_block = math.ceil(columns / math.ceil(tasks / math.ceil(rows / row_block)))
    while row_block * column_block > CELLS_PER_TASK:
        if row_block > 1:
            row_block = math.ceil(row_block / 2)
        else:
            column_block = math.ceil(column_block / 2)
    return row_block, column_block


def cdist(
    queries: Iterable[SequenceLike],
    choices: Union[Iterable[SequenceLike], _tindel._Collection],
    *,
    client: Optional[distributed.Client] = None,
    block: Optional[int] = None,
    measure: str = "global",
    k: Optional[int] = None,
    timeout: Optional[float] = None,
) -> numpy.ndarray:
    """tindel.cdist(queries, choices, measure=measure, k=k) computed on a Dask cluster: the same
    numpy matrix (int32, float64 for 'normalized'). The choices are scattered to every worker
    once, in pieces; each task computes a block of the matrix, assembled here. With a Collection
    (sent as its path, opened once by each worker process), each task's C++ code reads its
    block of the melodies from the database.

    client: the distributed.Client to run on; by default the current one.
    block: the queries and the choices of a task; by default chosen for 4 tasks per thread of
        the cluster where the matrix allows, the queries split first.
    timeout: seconds after which the call gives up, cancels what it started and raises
        TimeoutError; by default it waits as long as it takes.
    """
    # Mappings of names to melodies give their melodies, in order, as in tindel.cdist.
    _, rows = _rank.named_sequences(_split(queries)[1], "queries")
    collection = _rank.is_collection(choices)
    columns, count = (choices, len(choices)) if collection else _readable(
        choices.values() if isinstance(choices, Mapping) else choices, "choices")
    size = _positive(block, "block")
    _deadline(timeout)
    # The local cdist checks measure and k, and gives the empty matrix of the right type.
    empty = _tindel.cdist([], [], measure=measure, k=k)
    matrix = numpy.zeros((len(rows), count), dtype=empty.dtype)
    if not rows or not count:
        return matrix
    with _Run(_client(client), timeout, "tindel.dask.cdist") as run:
        row_block, column_block = (size, size) if size else _cdist_blocks(
            len(rows), count, run.threads())
        places = [(row_span, column_span) for row_span in _spans(len(rows), row_block)
                  for column_span in _spans(count, column_block)]
        if collection:
            shared = run.share(columns)
            held = [(0, shared)] * len(places)
        else:
            pieces = run.share_pieces(columns)
            held = [_covering(pieces, c0, c1) for _, (c0, c1) in places]
        parts = run.results(_cdist_task, [rows[r0:r1] for (r0, r1), _ in places],
                            [c0 for _, (c0, _) in places], [c1 for _, (_, c1) in places],
                            [base for base, _ in held], [choices for _, choices in held],
                            measure=measure, k=k)
    for ((r0, r1), (c0, c1)), part in zip(places, parts):
        matrix[r0:r1, c0:c1] = part
    return matrix


def extract(
    query: SequenceLike,
    choices: Union[Iterable[SequenceLike], _tindel._Collection],
    *,
    client: Optional[distributed.Client] = None,
    block: Optional[int] = None,
    limit: Optional[int] = 10,
    measure: str = "global",
    k: Optional[int] = None,
    timeout: Optional[float] = None,
) -> List[Match]:
    """tindel.extract(query, choices, limit=limit, measure=measure, k=k) computed on a Dask
    cluster: the same list of Match (name, score, transposition, index) as tindel.extract;
    choices may be a mapping of names to melodies, as there. The choices are scattered to every
    worker once; each task ranks `block` of them, and the best of every task are merged here.
    With a Collection (sent as its path, opened once by each worker process), each task's C++
    code reads its block from the database, and the names are the stored paths, as locally.

    client: the distributed.Client to run on; by default the current one.
    block: the choices of a task; by default enough tasks for 4 per thread of the cluster.
    timeout: seconds after which the call gives up, cancels what it started and raises
        TimeoutError; by default it waits as long as it takes.
    """
    melody = _tindel._as_bytes(query, "query")
    collection = _rank.is_collection(choices)
    named = isinstance(choices, Mapping)
    items, count = (choices, len(choices)) if collection else _readable(
        choices.values() if named else choices, "choices")
    size = _positive(block, "block")
    _deadline(timeout)
    # The local extract checks limit, measure and k.
    _tindel.extract(melody, [], limit=limit, measure=measure, k=k)
    if not count:
        return []
    with _Run(_client(client), timeout, "tindel.dask.extract") as run:
        if size is None:
            size = math.ceil(count / (TASKS_PER_THREAD * run.threads()))
        spans = _spans(count, size)
        if collection:
            shared = run.share(items)
            held = [(0, shared)] * len(spans)
        else:
            pieces = run.share_pieces(items)
            held = [_covering(pieces, start, end) for start, end in spans]
        parts = run.results(_extract_task, [start for start, _ in spans],
                            [end for _, end in spans], [base for base, _ in held],
                            [choices for _, choices in held], query=melody, limit=limit,
                            measure=measure, k=k)
    found = [entry for part in parts for entry in part]
    if collection:
        # Numbered in the order of names for the merge, so that its ties go to the lower name.
        found.sort(key=lambda entry: entry[3])
        numbered = [(place, score, transposition)
                    for place, (_, score, transposition, _, _) in enumerate(found)]
    else:
        numbered = [(index, score, transposition) for index, score, transposition, _, _ in found]
    # Merged in the library's order of rankings, the one the local extract sorts by.
    merged = _tindel._merge_ranked(numbered, [entry[4] for entry in found], len(melody), measure,
                                   limit)
    if collection:
        return [Match(found[place][3], score, transposition, found[place][0])
                for place, score, transposition in merged]
    names = _names_of(choices.keys(), (index for index, _, _ in merged)) if named else None
    return [Match(index if names is None else names[index], score, transposition, index)
            for index, score, transposition in merged]
