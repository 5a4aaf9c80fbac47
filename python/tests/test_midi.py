"""read_midi against midi2pitch on MIDI files written here, and its errors."""

import struct
import subprocess

import pytest

import tindel
from conftest import program, write


def number(value):
    """A MIDI variable-length quantity."""
    groups = [value & 0x7F]
    while value > 0x7F:
        value >>= 7
        groups.append(0x80 | (value & 0x7F))
    return bytes(reversed(groups))


def track(*events):
    """A track chunk from (delta, event bytes) pairs, ended by end-of-track."""
    body = b"".join(number(delta) + event for delta, event in events) + b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(body)) + body


def smf(*tracks, format=1):
    return b"MThd" + struct.pack(">IHHH", 6, format, len(tracks), 480) + b"".join(tracks)


def notes(channel, pitches, chord=False):
    """Note-ons and note-offs of pitches on channel (1..16), one after the other or together."""
    on, off = 0x90 | (channel - 1), 0x80 | (channel - 1)
    events = []
    for index, pitch in enumerate(pitches):
        events.append((0 if chord and index else 240, bytes([on, pitch, 90])))
        if not chord:
            events.append((240, bytes([off, pitch, 0])))
    if chord:
        events += [(240 if index == 0 else 0, bytes([off, pitch, 0])) for index, pitch in enumerate(pitches)]
    return events


CONDUCTOR = track((0, b"\xff\x51\x03\x07\xa1\x20"))  # a tempo, no notes
FILES = {
    "one track": smf(track(*notes(1, [60, 62, 64, 65, 67])), format=0),
    "conductor, melody, bass": smf(CONDUCTOR, track(*notes(1, [72, 74, 76])), track(*notes(2, [36, 43, 36]))),
    "drums on channel 10": smf(track(*notes(10, [36, 38]), *notes(1, [60, 64]), *notes(10, [42]))),
    "chords": smf(track(*notes(1, [60, 64, 67], chord=True), *notes(1, [62]), *notes(1, [59, 65], chord=True))),
}
CHOICES = [
    # (file, read_midi's keywords, midi2pitch's options)
    ("one track", {}, []),
    ("conductor, melody, bass", {}, []),
    ("conductor, melody, bass", {"track": 3}, ["--track", "3"]),
    ("conductor, melody, bass", {"channel": 2}, ["--channel", "2"]),
    ("drums on channel 10", {}, []),
    ("drums on channel 10", {"channel": 10}, ["--channel", "10"]),
    ("chords", {}, []),
    ("chords", {"highest": True}, ["--highest"]),
]


@pytest.mark.parametrize("name, keywords, options", CHOICES,
                         ids=[f"{name} {options}" for name, _, options in CHOICES])
def test_read_midi_gives_midi2pitchs_melody(tmp_path, name, keywords, options):
    path = write(tmp_path, "tune.mid", FILES[name])
    subprocess.run([program("midi2pitch"), *options, str(path), str(tmp_path / "tune.pitch")], check=True)
    melody = tindel.read_midi(path, **keywords)
    assert isinstance(melody, bytes)
    assert melody == (tmp_path / "tune.pitch").read_bytes()
    assert tindel.read_midi(str(path), **keywords) == melody


def test_the_melodies_are_the_ones_written():
    # Besides agreeing with midi2pitch: the first track with notes, channel 10 left out.
    assert tindel._tindel._midi_melody(FILES["conductor, melody, bass"]) == bytes([72, 74, 76])
    assert tindel._tindel._midi_melody(FILES["drums on channel 10"]) == bytes([60, 64])
    assert tindel._tindel._midi_melody(FILES["chords"], highest=True) == bytes([67, 62, 65])


@pytest.mark.parametrize("data, keywords", [
    (b"not a MIDI file at all", {}),
    (FILES["one track"][:30], {}),  # cut short
    (smf(CONDUCTOR), {}),  # no note anywhere
    (FILES["conductor, melody, bass"], {"track": 9}),
    (FILES["conductor, melody, bass"], {"channel": 5}),
])
def test_unreadable_melodies_are_midi_errors_naming_the_path(tmp_path, data, keywords):
    path = write(tmp_path, "bad.mid", data)
    with pytest.raises(tindel.MidiError, match="^" + str(path) + ": .+") as raised:
        tindel.read_midi(path, **keywords)
    assert isinstance(raised.value, ValueError)
    assert "\n" not in str(raised.value)


@pytest.mark.parametrize("keywords, error, message", [
    ({"track": 0}, ValueError, "track: expected an int from 1 to 65535, got 0"),
    ({"channel": 17}, ValueError, "channel: expected an int from 1 to 16, got 17"),
    ({"channel": "1"}, TypeError, "channel: expected an int, got str"),
    ({"highest": 1}, TypeError, "highest: expected a bool, got int"),
])
def test_bad_choices_are_named(tmp_path, keywords, error, message):
    path = write(tmp_path, "tune.mid", FILES["one track"])
    with pytest.raises(error, match="^" + message + "$"):
        tindel.read_midi(path, **keywords)


def test_files_that_cannot_be_read_are_os_errors(tmp_path):
    with pytest.raises(FileNotFoundError):
        tindel.read_midi(tmp_path / "missing.mid")
    with pytest.raises(IsADirectoryError):
        tindel.read_midi(tmp_path)
