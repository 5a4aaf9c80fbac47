"""Ctrl-C stops a long call: SIGINT during cdist, extract, rank (each over a Collection too),
search, align, align_local or svg raises KeyboardInterrupt from the call itself, long before the
computation could have finished, with the call's threads joined; the next call runs as usual.

Each call below would run for tens of seconds here; the bound of 5 s after the signal only tells
a call that stops from one that runs to its end (they stop within a few hundredths of a second).
"""

import os
import signal
import threading
import time

import numpy
import pytest

import tindel

RNG = numpy.random.default_rng(22)


def melody(length, symbols=40):
    low = 40 if symbols <= 40 else 0
    return RNG.integers(low, low + symbols, size=length, dtype=numpy.uint16).astype(numpy.uint8).tobytes()


def threads():
    return len(os.listdir("/proc/self/task"))


CALLS = {
    "cdist": lambda: (tindel.cdist, [melody(3000) for _ in range(40)],
                      [melody(3000) for _ in range(40)], {"measure": "local", "workers": 2}),
    "extract": lambda: (tindel.extract, melody(3000), [melody(3000) for _ in range(400)],
                        {"measure": "local", "workers": 2, "limit": None}),
    "rank": lambda: (tindel.rank, [melody(3000) for _ in range(4)],
                     [melody(3000) for _ in range(400)], {"measure": "local", "workers": 2}),
    "search": lambda: (tindel.search, melody(100, 256), melody(500_000, 256), {"k": 3}),
    "align": lambda: (tindel.align, melody(200_000), melody(200_000), {}),
    "align_local": lambda: (tindel.align_local, melody(3000), melody(300_000), {}),
    "svg": lambda: (tindel.svg, melody(200_000), melody(200_000), {}),
}


@pytest.mark.parametrize("name", sorted(CALLS))
def test_sigint_stops_a_long_call(name):
    stops(*CALLS[name]())


@pytest.fixture(scope="module")
def long_collection(tmp_path_factory):
    folder = tmp_path_factory.mktemp("interrupt")
    for index in range(400):
        (folder / "items").mkdir(exist_ok=True)
        (folder / "items" / f"m{index:03}").write_bytes(melody(3000))
    tindel.collect(folder / "items.db", folder / "items")
    return folder / "items.db"


def test_sigint_stops_a_long_rank_over_a_collection(long_collection):
    stops(tindel.rank, [melody(3000) for _ in range(4)], tindel.Collection(long_collection),
          {"measure": "local", "workers": 2})


@pytest.mark.parametrize("name", ["cdist", "extract"])
def test_sigint_stops_a_long_cdist_or_extract_over_a_collection(long_collection, name):
    if name == "cdist":
        stops(tindel.cdist, [melody(3000) for _ in range(4)], tindel.Collection(long_collection),
              {"measure": "local", "workers": 2})
    else:
        # One query on one thread: long enough to need stopping.
        stops(tindel.extract, melody(3000), tindel.Collection(long_collection),
              {"measure": "local", "workers": 1, "limit": None})


def stops(function, first, second, options):
    before = threads()
    sent = []

    def interrupt():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.3, interrupt)
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            function(first, second, **options)
        stopped = time.monotonic()
    finally:
        timer.cancel()
        timer.join()
    assert sent and stopped - sent[0] < 5.0
    assert threads() == before
    # Nothing left behind that a later call would trip on.
    assert tindel.align(b"\x3c\x3e\x40", b"\x41\x43\x45") == (0, 5, [(0, 0), (1, 1), (2, 2)])


def test_small_calls_run_as_before():
    # Below the size at which a call gets a thread of its own it still gives its results.
    a, b = melody(50), melody(60)
    assert tindel.cdist([a], [b], measure="local")[0][0] == tindel.align_local(a, b)[0]
    assert tindel.search(a, a, 0)[-1] == (50, 0, 0)
