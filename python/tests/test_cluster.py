"""tindel.dask on a cluster made by hand, as on several machines: a scheduler process and worker
processes started from this Python (which has the module) with dask's command-line entry points,
on 127.0.0.1 only, and stopped by their PIDs. rank gives tindel-rank's table; a worker killed
during a run changes nothing; a client that is not the default one works; the timeout."""

import io
import json
import logging
import os
import pathlib
import random
import signal
import subprocess
import sys
import threading
import time

import pandas
import pytest
from distributed import Client

import tindel
import tindel.dask
from conftest import edited, program, random_melody

HOST = "127.0.0.1"


class HandCluster:
    """A scheduler and worker processes of one thread each, without nannies, so that a killed
    worker stays dead."""

    def __init__(self, folder, workers):
        self.folder = pathlib.Path(folder)
        self.processes = []
        self.scheduler_file = self.folder / "scheduler.json"
        self.scheduler = self.start("distributed.cli.dask_scheduler", "--host", HOST, "--port", "0",
                                    "--no-dashboard", "--scheduler-file", str(self.scheduler_file))
        self.address = self.wait_for_address()
        self.workers = [self.start_worker() for _ in range(workers)]

    def start(self, module, *arguments):
        log = open(self.folder / f"{module.rsplit('.', 1)[-1]}-{len(self.processes)}.log", "wb")
        process = subprocess.Popen([sys.executable, "-m", module, *arguments], stdout=log,
                                   stderr=subprocess.STDOUT, env=dict(os.environ))
        log.close()
        self.processes.append(process)
        return process

    def start_worker(self):
        return self.start("distributed.cli.dask_worker", self.address, "--host", HOST,
                          "--nthreads", "1", "--no-nanny", "--no-dashboard")

    def wait_for_address(self):
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if self.scheduler.poll() is not None:
                pytest.fail(f"the scheduler stopped: {self.logs()}")
            try:
                return json.loads(self.scheduler_file.read_text())["address"]
            except (FileNotFoundError, json.JSONDecodeError, KeyError):
                time.sleep(0.05)
        pytest.fail("the scheduler wrote no address within 30 s")

    def client(self, **options):
        client = Client(self.address, **options)
        client.wait_for_workers(len(self.workers), timeout=60)
        return client

    def logs(self):
        return "\n".join(path.read_text(errors="replace") for path in sorted(self.folder.glob("*.log")))

    def stop(self):
        # Workers first, then the scheduler, each by the PID this object started.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.send_signal(signal.SIGTERM)
        for process in self.processes:
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


@pytest.fixture(scope="module")
def hand_cluster(tmp_path_factory):
    cluster = HandCluster(tmp_path_factory.mktemp("cluster"), workers=3)
    try:
        yield cluster
    finally:
        cluster.stop()


@pytest.fixture(scope="module")
def client(hand_cluster):
    with hand_cluster.client() as connected:
        yield connected


def write_collection(folder, generator, size):
    """A folder of variants of a few tunes, as raw pitch files in two subfolders, and the mapping
    of their paths (as tindel-rank prints them) to their melodies."""
    tunes = [random_melody(generator, generator.randint(8, 40)) for _ in range(6)]
    items = {}
    for index in range(size):
        melody = edited(generator, tunes[index % len(tunes)], generator.randint(-4, 4),
                        generator.randint(0, 3)) or b"\x40"
        path = pathlib.Path(folder) / f"set{index % 2}" / f"tune{index:03}.pitch"
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(melody)
        items[str(path)] = melody
    return items


@pytest.fixture(scope="module")
def collection(tmp_path_factory):
    generator = random.Random(25)
    root = tmp_path_factory.mktemp("collection")
    items = write_collection(root / "items", generator, 60)
    queries = write_collection(root / "queries", generator, 9)
    tindel.collect(root / "items.db", root / "items")
    return root, items, queries


# First of the tests, so that no default client exists yet (the one of the client fixture).
def test_a_client_that_is_not_the_default_one(hand_cluster, collection):
    _, items, queries = collection
    melodies, choices = list(queries.values()), list(items.values())
    with hand_cluster.client(set_as_default=False) as other:
        with pytest.raises(ValueError, match="^client: no Dask client to use"):
            tindel.dask.rank(melodies, choices)
        pandas.testing.assert_frame_equal(tindel.dask.rank(melodies, choices, client=other),
                                          tindel.rank(melodies, choices))
        assert (tindel.dask.cdist(melodies, choices, client=other).tolist()
                == tindel.cdist(melodies, choices).tolist())
        assert (tindel.dask.extract(melodies[0], choices, client=other, limit=None)
                == tindel.extract(melodies[0], choices, limit=None))


@pytest.mark.parametrize("options", [
    ["-n", "3"],
    ["-n", "1", "--measure", "normalized"],
    ["-n", "5", "--measure", "local"],
    ["--all", "--measure", "occurrences", "-k", "2"],
])
def test_rank_on_the_cluster_is_tindel_ranks_table(client, collection, options):
    root, items, queries = collection
    run = subprocess.run([program("tindel-rank"), "--quiet", *options, "--queries",
                          str(root / "queries"), str(root / "items")], capture_output=True)
    assert run.returncode == 0, run.stderr
    expected = pandas.read_csv(io.BytesIO(run.stdout), sep="\t", float_precision="round_trip",
                               dtype={"distance": "Int64", "transposition": "Int64", "start": "Int64",
                                      "end": "Int64"}
                               if "occurrences" in options else None)
    measure = options[options.index("--measure") + 1] if "--measure" in options else "global"
    k = 2 if measure == "occurrences" else None
    limit = None if "--all" in options else int(options[1])
    # The queries in path order, as tindel-rank takes them.
    ordered = dict(sorted(queries.items()))
    for chunk in [None, 1, 4]:
        table = tindel.dask.rank(ordered, items, client=client, limit=limit, measure=measure, k=k,
                                 chunk=chunk)
        pandas.testing.assert_frame_equal(table, expected)
    pandas.testing.assert_frame_equal(
        tindel.rank(ordered, items, limit=limit, measure=measure, k=k), expected)
    # The database of the same files: the workers open it by its path, the items are its paths.
    stored = tindel.Collection(root / "items.db")
    for chunk in [None, 4]:
        table = tindel.dask.rank(ordered, stored, client=client, limit=limit, measure=measure,
                                 k=k, chunk=chunk)
        pandas.testing.assert_frame_equal(table, expected)


@pytest.mark.parametrize("measure, k", [("global", None), ("normalized", None), ("local", None),
                                        ("occurrences", 2)])
def test_cdist_and_extract_of_a_collection_on_the_cluster(client, collection, measure, k):
    root, _, queries = collection
    stored = tindel.Collection(root / "items.db")
    melodies = list(queries.values())
    assert (tindel.dask.cdist(melodies, stored, client=client, measure=measure, k=k).tolist()
            == tindel.cdist(melodies, stored, measure=measure, k=k).tolist())
    assert (tindel.dask.cdist(melodies, stored, client=client, block=2, measure=measure,
                              k=k).tolist() == tindel.cdist(melodies, stored, measure=measure,
                                                            k=k).tolist())
    # Items of the same tune tie, across the blocks too: ties go to the lower name.
    for query in melodies[:3]:
        for limit, block in [(None, None), (3, 7), (1, 5)]:
            assert (tindel.dask.extract(query, stored, client=client, block=block, limit=limit,
                                        measure=measure, k=k)
                    == tindel.extract(query, stored, limit=limit, measure=measure, k=k))


def test_the_timeout_raises_and_cancels_the_tasks(hand_cluster, client):
    # Runs of several seconds in tasks of tens of milliseconds, which end soon after a cancel.
    generator = random.Random(7)
    long = [random_melody(generator, 1000) for _ in range(40)]
    longer = [random_melody(generator, 3000) for _ in range(4)]
    for call in [lambda: tindel.dask.rank(long * 5, long, client=client, chunk=1, timeout=0.3),
                 lambda: tindel.dask.cdist(long, long, client=client, block=1, timeout=0.3),
                 lambda: tindel.dask.extract(longer[0], longer * 250, client=client, block=1,
                                             timeout=0.3)]:
        started = time.monotonic()
        with pytest.raises(TimeoutError, match=r"^tindel\.dask\.\w+: not done within 0\.3 s$"):
            call()
        assert time.monotonic() - started < 5
        # Nothing of the call goes on running.
        deadline = time.monotonic() + 10
        while any(client.processing().values()) and time.monotonic() < deadline:
            time.sleep(0.05)
        assert not any(client.processing().values())
    # A cluster without a worker (all of them restarting, say) times out too.
    (hand_cluster.folder / "lonely").mkdir()
    lonely = HandCluster(hand_cluster.folder / "lonely", workers=0)
    try:
        with Client(lonely.address, set_as_default=False) as empty:
            for call in [lambda: tindel.dask.rank([b"ab"], [b"ab"], client=empty, timeout=1),
                         lambda: tindel.dask.cdist([b"ab"], [b"ab"], client=empty, block=1,
                                                   timeout=1)]:
                with pytest.raises(TimeoutError, match=r"^tindel\.dask\.\w+: not done within 1 s$"):
                    call()
    finally:
        lonely.stop()


@pytest.mark.parametrize("call, error, message", [
    (lambda c: tindel.dask.rank([b"a"], [b"b"], client=c, timeout=0), ValueError,
     "timeout: expected a positive number of seconds, got 0"),
    (lambda c: tindel.dask.rank([b"a"], [b"b"], client=c, timeout="1"), TypeError,
     "timeout: expected a number of seconds, got str"),
    (lambda c: tindel.dask.rank([b"a"], [b"b"], client=c, chunk=0), ValueError,
     "chunk: expected a positive int, got 0"),
    (lambda c: tindel.dask.rank([b"a"], {1: b"b"}, client=c), TypeError,
     "choices: expected str names, got int"),
    (lambda c: tindel.dask.rank([b"a"], [b"b"], client=c, limit=0), ValueError, "limit:"),
    (lambda c: tindel.dask.rank([b"a"], [b"b"], client=c, measure="occurrences"), ValueError, "k:"),
    (lambda c: tindel.dask.rank("ab", [b"b"], client=c), TypeError, "queries: expected an iterable"),
    (lambda c: tindel.rank([b"a"], [b"b", [256]]), ValueError, r"choices\[1\]\[0\] is 256"),
])
def test_bad_arguments_of_rank_are_named_before_anything_runs(client, call, error, message):
    with pytest.raises(error, match="^" + message):
        call(client)


def test_a_worker_killed_during_rank_changes_nothing(hand_cluster, client):
    generator = random.Random(3)
    choices = {f"c{index}": random_melody(generator, generator.randint(200, 400))
               for index in range(300)}
    queries = [random_melody(generator, generator.randint(200, 400)) for _ in range(48)]
    expected = tindel.rank(queries, choices, limit=5)
    outcome = {}

    def run():
        try:
            outcome["table"] = tindel.dask.rank(queries, choices, client=client, limit=5, chunk=1)
        except BaseException as error:  # reported by the assertions below
            outcome["error"] = error

    pids = client.run(os.getpid)
    runner = threading.Thread(target=run)
    runner.start()
    # Kill a worker once every worker is busy and some results are in.
    victim = None
    while victim is None and runner.is_alive():
        busy = [address for address, keys in client.processing().items() if keys]
        finished = client.run_on_scheduler(
            lambda dask_scheduler: sum(task.state == "memory" and task.key.startswith("_rank_task")
                                       for task in dask_scheduler.tasks.values()))
        if len(busy) == len(pids) and finished >= 4:
            victim = busy[0]
        else:
            time.sleep(0.01)
    assert victim is not None, "the run finished before a worker could be killed: make it longer"
    process = next(p for p in hand_cluster.workers if p.pid == pids[victim])
    process.kill()
    assert runner.is_alive(), "the run finished before the kill took effect: make it longer"
    runner.join()
    assert "error" not in outcome, outcome.get("error")
    pandas.testing.assert_frame_equal(outcome["table"], expected)
    # The next tests get their third worker back.
    hand_cluster.workers[hand_cluster.workers.index(process)] = hand_cluster.start_worker()
    client.wait_for_workers(len(hand_cluster.workers), timeout=60)


def test_each_worker_opens_a_database_once_and_again_once_it_is_rebuilt(client, collection,
                                                                       tmp_path):
    root, items, queries = collection
    db = tmp_path / "items.db"
    tindel.collect(db, root / "items")
    ordered = dict(sorted(queries.items()))

    def opened(dask_worker):
        # The Collection this worker process keeps for db: its id and its length.
        entry = tindel._opened_collections.get(str(db))
        return None if entry is None else (id(entry[1]), len(entry[1]))

    for call in [lambda c: tindel.dask.rank(ordered, c, client=client, limit=3),
                 lambda c: tindel.dask.cdist(list(ordered.values()), c, client=client, block=5),
                 lambda c: tindel.dask.extract(b"\x40\x42\x44", c, client=client, block=7)]:
        call(tindel.Collection(db))
    held = client.run(opened)
    assert all(entry is not None and entry[1] == 60 for entry in held.values()), held
    tindel.dask.rank(ordered, tindel.Collection(db), client=client, limit=3)
    assert client.run(opened) == held
    # Rebuilt from other melodies, as a new file moved over the old one.
    generator = random.Random(26)
    write_collection(tmp_path / "other", generator, 23)
    tindel.collect(tmp_path / "other.db", tmp_path / "other")
    os.replace(tmp_path / "other.db", db)
    rebuilt = tindel.Collection(db)
    pandas.testing.assert_frame_equal(
        tindel.dask.rank(ordered, rebuilt, client=client, limit=3),
        tindel.rank(ordered, rebuilt, limit=3))
    assert (tindel.dask.cdist(list(ordered.values()), rebuilt, client=client, block=5).tolist()
            == tindel.cdist(list(ordered.values()), rebuilt).tolist())
    assert (tindel.dask.extract(b"\x40\x42\x44", rebuilt, client=client, block=7, limit=None)
            == tindel.extract(b"\x40\x42\x44", rebuilt, limit=None))
    assert all(entry[1] == 23 for entry in client.run(opened).values())
