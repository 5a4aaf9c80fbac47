"""The example scripts under examples/, run as a user runs them."""

import pathlib
import random
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]


def test_rank_example_ends_quietly_when_its_reader_goes(tmp_path):
    # More lines than a pipe holds, so that the script still writes after head has gone.
    generator = random.Random(22)
    folder = tmp_path / "collection"
    folder.mkdir()
    for i in range(3000):
        melody = bytes(generator.randint(48, 84) for _ in range(12))
        (folder / f"melody-{i:04}.pitch").write_bytes(melody)
    query = tmp_path / "query.pitch"
    query.write_bytes(bytes(generator.randint(48, 84) for _ in range(12)))
    errors = tmp_path / "errors"
    line = (f"'{sys.executable}' '{ROOT / 'examples' / 'rank.py'}' '{query}' '{folder}' -n 3000"
            f" 2>'{errors}' | head -n 1")
    done = subprocess.run(["bash", "-c", line], capture_output=True, text=True, check=True)
    assert done.stdout.startswith("3000 melodies ranked against ")
    assert errors.read_text() == ""
