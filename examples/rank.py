#!/usr/bin/env python3
"""Ranks the melodies of a folder of MIDI files against a query, in any key, and prints the best
ten with the transposition that fits each to the query.

    /usr/bin/python3 examples/rank.py QUERY FOLDER [-n N] [--measure M]

QUERY and the files of FOLDER (read recursively) are read as tindel-rank reads them: a file that
starts with "MThd" is MIDI and its melody is taken (the first track with notes, channel 10 left
out); any other file holds pitch bytes, one MIDI note number per note. Documents in FOLDER
(.txt, .md, .pdf and the like) are left out, and a file that cannot be read, or holds no melody,
is skipped with a warning. For the example collection (made by
bash examples/make-collection):

    /usr/bin/python3 examples/rank.py build/examples/query.pitch build/examples/collection
"""

import argparse
import pathlib
import signal
import sys
import warnings

import tindel


def read_melodies(path):
    """The melodies of the file or folder at path by name, read by tindel.read_collection as
    tindel-rank reads a collection; what it says of the files that give none goes to standard
    error."""
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        melodies = tindel.read_collection(path)
    for warning in said:
        print(f"rank.py: {warning.message}", file=sys.stderr)
    return melodies


def main():
    # A reader that has gone (rank.py ... | head) ends the script quietly, as it ends any
    # command-line program, instead of raising BrokenPipeError at the next print.
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("query", type=pathlib.Path)
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("-n", type=int, default=10, help="how many to print (default 10)")
    parser.add_argument("--measure", default="global",
                        choices=["global", "normalized", "local"], help="default: global")
    options = parser.parse_args()

    if options.query.is_dir():
        sys.exit(f"rank.py: cannot read the query: {options.query} is a folder")
    try:
        queries = read_melodies(options.query)
    except OSError as error:
        sys.exit(f"rank.py: cannot read the query: {error}")
    if not queries:
        sys.exit(f"rank.py: no melody in the query {options.query}")
    query = next(iter(queries.values()))
    try:
        melodies = read_melodies(options.folder)
    except OSError as error:
        sys.exit(f"rank.py: {error}")
    if not melodies:
        sys.exit(f"rank.py: no melodies in {options.folder}")

    best = tindel.extract(query, melodies, limit=options.n, measure=options.measure)
    print(f"{len(melodies)} melodies ranked against {options.query} ({len(query)} notes)")
    print(f"{'rank':>4}  {'distance':>8}  {'transposition':>13}  melody")
    for rank, match in enumerate(best, 1):
        shown = f"{match.score:.4f}" if isinstance(match.score, float) else str(match.score)
        print(f"{rank:>4}  {shown:>8}  {match.transposition:>+13}  {options.folder / match.name}")


if __name__ == "__main__":
    main()
