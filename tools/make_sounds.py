#!/usr/bin/env python3
"""Synthesises the program's sounds into data/: four short effects and a music loop.

Everything is computed from sine waves and a fixed noise sequence, so a run always writes
the same bytes. Usage: tools/make_sounds.py [output folder]   (default: data/)
"""
import math
import os
import struct
import sys
import wave

RATE = 22050  # half the mixer's rate: SDL converts it with a clean doubling


def envelope(t, length, attack=0.005, release=0.03):
    if t < attack:
        return t / attack
    if t > length - release:
        return max(0.0, (length - t) / release)
    return 1.0


def tone(length, pitch, bend=0.0, decay=0.0, noise=0.0, level=0.6):
    """A sine whose pitch moves by `bend` octaves over the sound, with an
    exponential decay and a little noise mixed in."""
    samples = []
    phase = 0.0
    seed = 12345
    count = int(length * RATE)
    for i in range(count):
        t = i / RATE
        freq = pitch * 2.0 ** (bend * t / length)
        phase += 2.0 * math.pi * freq / RATE
        seed = (seed * 1103515245 + 12345) & 0x7FFFFFFF
        hiss = (seed / 0x3FFFFFFF - 1.0) * noise
        value = (math.sin(phase) * (1.0 - noise) + hiss) * math.exp(-decay * t)
        samples.append(value * envelope(t, length) * level)
    return samples


def note(number):
    """Frequency of a MIDI note number."""
    return 440.0 * 2.0 ** ((number - 69) / 12.0)


def music_loop():
    """Eight plucked notes over a soft bass: 2.4 seconds that repeat without a seam."""
    step = 0.3
    melody = [69, 72, 76, 72, 74, 77, 81, 77]
    bass = [45, 45, 45, 45, 50, 50, 50, 50]
    samples = []
    for lead, low in zip(melody, bass):
        pluck = tone(step, note(lead), decay=6.0, level=0.45)
        under = tone(step, note(low), decay=1.5, level=0.25)
        samples.extend(a + b for a, b in zip(pluck, under))
    return samples


def write_wav(path, samples):
    frames = b"".join(struct.pack("<h", int(round(max(-1.0, min(1.0, s)) * 32767)))
                      for s in samples)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(frames)


SOUNDS = {
    "tap.wav": lambda: tone(0.06, 1760.0, decay=40.0),
    "pick.wav": lambda: tone(0.12, 660.0, bend=1.0),
    "fling.wav": lambda: tone(0.25, 1200.0, bend=-1.5, noise=0.3, decay=8.0),
    "bounce.wav": lambda: tone(0.15, 110.0, bend=-0.5, decay=20.0, level=0.9),
    "loop.wav": music_loop,
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data")
    for name, make in SOUNDS.items():
        write_wav(os.path.join(folder, name), make())


if __name__ == "__main__":
    main()
