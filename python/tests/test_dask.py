"""tindel.dask on a LocalCluster of two worker processes: the same results as the local
functions, for every measure and block size, also when a worker dies during the run."""

import logging
import os
import signal
import threading
import time

import pytest
from distributed import Client, LocalCluster

import tindel
import tindel.dask
from conftest import edited, random_melody

MEASURES = ["global", "normalized", "local", "occurrences"]


def k_for(measure):
    return 2 if measure == "occurrences" else None


def cluster(threads):
    return LocalCluster(n_workers=2, threads_per_worker=threads, processes=True,
                        dashboard_address=":0", silence_logs=logging.CRITICAL)


@pytest.fixture(scope="module")
def client():
    with cluster(threads=2) as local, Client(local) as connected:
        yield connected


@pytest.fixture(scope="module")
def melodies():
    import random
    generator = random.Random(11)
    tunes = [random_melody(generator, generator.randint(5, 60)) for _ in range(12)]
    return tunes + [edited(generator, tune, generator.randint(-5, 5), 3) for tune in tunes] + [b""]


@pytest.mark.parametrize("measure", MEASURES)
def test_cdist_on_the_cluster_equals_the_local_one(client, melodies, measure):
    queries = melodies[3:20]
    expected = tindel.cdist(queries, melodies, measure=measure, k=k_for(measure))
    for block in [2, 7, 256]:
        matrix = tindel.dask.cdist(queries, melodies, client=client, block=block,
                                   measure=measure, k=k_for(measure))
        assert matrix.dtype == expected.dtype
        assert matrix.tolist() == expected.tolist()


@pytest.mark.parametrize("measure", MEASURES)
def test_extract_on_the_cluster_equals_the_local_one(client, melodies, measure):
    for query in melodies[:3]:
        for limit in [1, 5, None]:
            expected = tindel.extract(query, melodies, limit=limit, measure=measure, k=k_for(measure))
            for block in [1, 3, 4096]:
                assert tindel.dask.extract(query, melodies, client=client, block=block, limit=limit,
                                           measure=measure, k=k_for(measure)) == expected


def test_the_current_client_and_empty_inputs(client, melodies):
    # client=None takes the client made last, the fixture's.
    assert tindel.dask.cdist(melodies[:2], melodies).tolist() == tindel.cdist(melodies[:2], melodies).tolist()
    assert tindel.dask.cdist([], melodies, client=client).shape == (0, len(melodies))
    assert tindel.dask.cdist(melodies, [], client=client, measure="normalized").dtype == "float64"
    assert tindel.dask.extract(b"abc", [], client=client) == []


@pytest.mark.parametrize("call, error, message", [
    (lambda c: tindel.dask.cdist([b"a"], [b"b"], client=c, block=0), ValueError,
     "block: expected a positive int, got 0"),
    (lambda c: tindel.dask.extract(b"a", [b"b"], client=c, block="8"), TypeError, "block: expected an int"),
    (lambda c: tindel.dask.cdist([b"a", "b"], [b"b"], client=c), TypeError, r"queries\[1\]: expected bytes"),
    (lambda c: tindel.dask.cdist([b"a"], [[300]], client=c), ValueError, r"choices\[0\]\[0\] is 300"),
    (lambda c: tindel.dask.cdist([b"a"], b"ab", client=c), TypeError, "choices: expected an iterable"),
    (lambda c: tindel.dask.extract("a", [b"b"], client=c), TypeError, "query: expected bytes"),
    (lambda c: tindel.dask.cdist([b"a"], [b"b"], client=c, measure="local", k=1), ValueError, "k: goes with"),
    (lambda c: tindel.dask.extract(b"a", [b"b"], client=c, limit=0), ValueError, "limit: expected an int"),
    (lambda c: tindel.dask.cdist([b"a"], [b"b"], client="tcp://x"), TypeError,
     "client: expected a distributed.Client, got str"),
])
def test_bad_arguments_are_named_before_anything_runs(client, call, error, message):
    with pytest.raises(error, match="^" + message):
        call(client)


def test_a_worker_killed_during_the_run_changes_nothing():
    import random
    generator = random.Random(5)
    melodies = [random_melody(generator, generator.randint(300, 600)) for _ in range(160)]
    expected = tindel.cdist(melodies, melodies)
    with cluster(threads=1) as local, Client(local) as connected:
        pids = connected.run(os.getpid)
        outcome = {}

        def run():
            try:
                outcome["matrix"] = tindel.dask.cdist(melodies, melodies, client=connected, block=8)
            except BaseException as error:  # reported by the assertions below
                outcome["error"] = error

        runner = threading.Thread(target=run)
        runner.start()
        # Kill a worker once both are busy with tasks, and some results are in.
        victim = None
        while victim is None and runner.is_alive():
            busy = [address for address, keys in connected.processing().items() if keys]
            finished = connected.run_on_scheduler(
                lambda dask_scheduler: sum(task.state == "memory" for task in dask_scheduler.tasks.values()))
            if len(busy) == 2 and finished >= 4:
                victim = busy[0]
            else:
                time.sleep(0.01)
        assert victim is not None, "the run finished before a worker could be killed: make it longer"
        os.kill(pids[victim], signal.SIGKILL)
        assert runner.is_alive(), "the run finished before the kill took effect: make it longer"
        runner.join()
        assert "error" not in outcome, outcome.get("error")
        assert outcome["matrix"].tolist() == expected.tolist()



def test_the_choices_travel_once_in_enough_tasks(client, monkeypatch):
    import pickle
    import random
    generator = random.Random(8)
    choices = [random_melody(generator, 100) for _ in range(3000)]  # 300 KB
    queries = choices[:40]
    layouts = []
    original = tindel.dask._Run.results

    def recorded(run, task, *lists, **shared):
        # The size of each task's description as the scheduler holds it, once all are done.
        result = original(run, task, *lists, **shared)
        keys = [future.key for future in run.tasks]
        layouts.append(client.run_on_scheduler(lambda dask_scheduler: [
            size(dask_scheduler.tasks[key].run_spec) for key in keys]))
        return result

    def size(value):
        # The bytes of a task's description: its serialized parts (frames), or its pickle.
        if isinstance(value, (bytes, bytearray, memoryview)):
            return memoryview(value).nbytes
        if isinstance(value, dict):
            return sum(size(part) for part in value.values())
        if isinstance(value, (list, tuple)):
            return sum(size(part) for part in value)
        if hasattr(value, "frames"):
            return sum(size(frame) for frame in value.frames)
        return len(pickle.dumps(value))

    monkeypatch.setattr(tindel.dask._Run, "results", recorded)
    assert tindel.dask.rank(queries, choices, client=client).equals(tindel.rank(queries, choices))
    tindel.dask.cdist(queries, choices, client=client)
    tindel.dask.extract(queries[0], choices, client=client)
    workers = len(client.nthreads())
    for sizes in layouts:
        # By default at least 4 tasks per worker, which name the scattered choices: all of
        # them together carry less than a quarter of the collection.
        assert len(sizes) >= 4 * workers, sizes
        assert sum(sizes) < len(b"".join(choices)) / 4, sizes


@pytest.mark.parametrize("measure", MEASURES)
def test_choices_scattered_in_many_pieces_give_the_same_results(client, melodies, measure,
                                                                monkeypatch):
    # Pieces of a few melodies each, which tasks and blocks cross: a list, a mapping (whose
    # names order the ties across pieces), and an iterator (read once).
    monkeypatch.setattr(tindel.dask, "PIECE_BYTES", 64)
    shared = []
    original = tindel.dask._Run.share
    monkeypatch.setattr(tindel.dask._Run, "share", lambda run, value, **options:
                        shared.append(value) or original(run, value, **options))
    k = k_for(measure)
    named = {f"m{(7 * index) % len(melodies):02}": melody for index, melody in
             enumerate(melodies)}
    queries = melodies[:9]
    for choices in [melodies, named]:
        shared.clear()
        assert tindel.dask.rank(queries, choices, client=client, limit=4, measure=measure, k=k,
                                chunk=2).equals(tindel.rank(queries, choices, limit=4,
                                                            measure=measure, k=k))
        assert len(shared) > 5 and sum(len(piece) for piece in shared) == len(melodies)
        for block in [3, None]:
            assert (tindel.dask.cdist(queries, choices, client=client, block=block,
                                      measure=measure, k=k).tolist()
                    == tindel.cdist(queries, choices, measure=measure, k=k).tolist())
            assert (tindel.dask.extract(queries[1], choices, client=client, block=block,
                                        limit=5, measure=measure, k=k)
                    == tindel.extract(queries[1], choices, limit=5, measure=measure, k=k))
    assert tindel.dask.rank(queries, iter(melodies), client=client, limit=3, measure=measure,
                            k=k).equals(tindel.rank(queries, melodies, limit=3, measure=measure,
                                                    k=k))
