"""Shared helpers of the Python tests: the built programs, whose output the module must match,
and a small reference.

The tests import tindel from PYTHONPATH (the build's python/ folder, or an installed package)
and find the programs tindel, tindel-rank and midi2pitch in TINDEL_BIN_DIR (default: build/).
"""

import os
import pathlib
import random
import re
import subprocess

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
BIN_DIR = pathlib.Path(os.environ.get("TINDEL_BIN_DIR", ROOT / "build"))


def program(name):
    path = BIN_DIR / name
    if not path.exists():
        pytest.fail(f"{path} is missing: build the project first, or set TINDEL_BIN_DIR")
    return str(path)


def random_melody(generator, length, low=48, high=84):
    return bytes(generator.randint(low, high) for _ in range(length))


def edited(generator, melody, shift, edits):
    """melody + shift with `edits` notes changed, dropped or added, like a variant of a tune."""
    notes = [min(255, max(0, note + shift)) for note in melody]
    for _ in range(edits):
        at = generator.randrange(len(notes) + 1)
        kind = generator.choice("cda") if at < len(notes) else "a"
        if kind == "c":
            notes[at] = min(255, max(0, notes[at] + generator.choice([-2, -1, 1, 2])))
        elif kind == "d":
            del notes[at]
        else:
            notes.insert(at, generator.randint(48, 84))
    return bytes(notes)


@pytest.fixture
def generator():
    return random.Random(20240515)


def write(folder, name, data):
    path = pathlib.Path(folder) / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)
    return path


# The tindel report's lines that the module's functions compute.
REPORT = {
    "indel": re.compile(r"^d_\{ID\}\(A,B\) = (-?\d+) \(sparse\)", re.M),
    "gap_limited": re.compile(r"^d_\{ID\}\^\{\\alpha=-?\d+\} = (-?\d+) \(sparse\)", re.M),
    "transposition_invariant":
        re.compile(r"^Dense DP took \d+ms, d_\{ID\}\^\{t\}\(A,B\)=(-?\d+)", re.M),
    "search_sparse": re.compile(r"^Search\(fast\) took \d+ms, found (\d+) occurrences", re.M),
    "search_dense": re.compile(r"^Search took \d+ms, found (\d+) occurrences", re.M),
}


def tindel_report(folder, a, b, k, alpha):
    """The values of the tindel program's report for a, b, k and alpha, by name."""
    first, second = write(folder, "A", a), write(folder, "B", b)
    run = subprocess.run([program("tindel"), str(k), str(alpha), str(first), str(second)],
                         capture_output=True, text=True)
    assert run.returncode == 1, run.stderr
    values = {}
    for name, pattern in REPORT.items():
        found = pattern.search(run.stdout)
        assert found, f"no {name} line in the report:\n{run.stdout}"
        values[name] = int(found.group(1))
    return values


def reference_transposition(a, b):
    """d_ID^t with its transposition by plain tables over every transposition with a match, the
    least |t| and then the lower t among the best: for short sequences only."""
    best = (len(a) + len(b), 0)
    for t in sorted({y - x for x in a for y in b}, key=lambda t: (abs(t), t)):
        row = [0] * (len(b) + 1)
        for x in a:
            diagonal, row[0] = 0, 0
            for j, y in enumerate(b, 1):
                diagonal, row[j] = row[j], diagonal + 1 if x + t == y else max(row[j], row[j - 1])
        distance = len(a) + len(b) - 2 * row[-1]
        if distance < best[0]:
            best = (distance, t)
    return best
