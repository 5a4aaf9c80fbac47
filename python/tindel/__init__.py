"""Transposition-invariant indel distances between melodies, and ranking collections by them.

A sequence (a melody as one pitch byte per note, or any byte string) may be given as bytes,
bytearray, memoryview, a one-dimensional numpy integer array or any sequence of ints 0..255.
A transposition t adds t to every symbol of the first sequence (query, pattern), without
wrapping around, so only t in -255..255 can match anything.

    >>> import tindel
    >>> tindel.transposition_invariant_distance(b"\\x3c\\x3e\\x40", b"\\x41\\x43\\x45")
    (0, 5)
    >>> tindel.extract(b"\\x3c\\x3e\\x40", [b"\\x3c\\x40", b"\\x41\\x43\\x45"], limit=1)
    [(1, 0, 5)]

Functions: indel_distance, gap_limited_distance, transposition_invariant_distance, search (the
C++ library's public functions), extract and cdist (tindel-rank's ranking, on every core),
read_midi (a MIDI file's melody). tindel.dask runs cdist and extract on a Dask cluster.
Every function releases the GIL while it computes.
"""

from __future__ import annotations

import os
from typing import Optional, Union

from ._tindel import (
    MidiError,
    __version__,
    cdist,
    extract,
    gap_limited_distance,
    indel_distance,
    search,
    transposition_invariant_distance,
)
from ._tindel import _midi_melody

__all__ = [
    "MidiError",
    "cdist",
    "extract",
    "gap_limited_distance",
    "indel_distance",
    "read_midi",
    "search",
    "transposition_invariant_distance",
]


def read_midi(
    path: Union[str, bytes, os.PathLike],
    track: Optional[int] = None,
    channel: Optional[int] = None,
    highest: bool = False,
) -> bytes:
    """The melody of the Standard MIDI File at path as pitch bytes (MIDI note numbers 0..127),
    one per sounding note-on in time order, as tindel-rank and midi2pitch take it.

    track: the notes of that track (from 1); by default the first track that holds a note, or
        every track when a channel is given.
    channel: the notes of that channel (1 to 16); by default every channel but the percussion
        channel 10.
    highest: keep only the highest of the notes struck together.

    Raises OSError (FileNotFoundError, ...) when the file cannot be read, and MidiError (a
    ValueError) naming the path when it is not a MIDI file that can be read or holds no note of
    the choice.
    """
    with open(path, "rb") as file:
        data = file.read()
    try:
        return _midi_melody(data, track=track, channel=channel, highest=highest)
    except MidiError as error:
        raise MidiError(f"{os.fsdecode(path)}: {error}") from None
