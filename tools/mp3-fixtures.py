#!/usr/bin/env python3
"""Writes the MP3 decoder's test files from generated signals, with lame (installed by hand:
apt-get install lame; the build never runs this). The signal of each file is written to
Engine/Sound/Mp3/TestData/fixtures.txt, one line a file:

    name kind rate channels f0 f1 amplitude seconds

kind tone: sines of f0 Hz (left) and f1 Hz (right); chirp: a sweep from f0 to f1 Hz in both
channels; noise: uniform noise from the generator below, channels drawn in turn; clicks: a
4-sample impulse every rate / f0 samples. Samples are amplitude x 32767, rounded. The test
makes the same signals to measure each decoded file against.
"""

import math
import os
import struct
import subprocess
import sys
import tempfile

# name, kind, rate, channels, f0, f1, amplitude, seconds, lame options
FIXTURES = [
    ("tone44m", "tone", 44100, 1, 440, 0, 0.5, 0.3, ["-m", "m", "-b", "128"]),
    ("tone48j", "tone", 48000, 2, 440, 660, 0.5, 0.3, ["-m", "j", "-b", "192"]),
    ("noise32s", "noise", 32000, 2, 0, 0, 0.25, 0.3, ["-m", "s", "-b", "256"]),
    ("clicks44m", "clicks", 44100, 1, 10, 0, 0.8, 0.3, ["-m", "m", "-b", "128"]),
    ("dual22d", "tone", 22050, 2, 300, 500, 0.5, 0.3, ["-m", "d", "-b", "64"]),
    ("tone16m", "tone", 16000, 1, 350, 0, 0.5, 0.3, ["-m", "m", "-b", "32"]),
    ("mpeg25m8", "tone", 8000, 1, 250, 0, 0.5, 0.5, ["-m", "m", "-b", "16"]),
    ("mpeg25j11", "tone", 11025, 2, 300, 450, 0.5, 0.5, ["-m", "j", "-b", "32"]),
    ("crc44s", "tone", 44100, 2, 440, 550, 0.5, 0.3, ["-m", "s", "-b", "128", "-p"]),
    ("vbr44j", "chirp", 44100, 2, 200, 4000, 0.5, 0.3, ["-m", "j", "-V", "2"]),
    ("free44j", "tone", 44100, 2, 440, 660, 0.5, 0.3, ["-m", "j", "-b", "200", "--freeformat"]),
]

# The "AMP" file: the tone44m file behind the 11-byte trim header.
AMP_SOURCE, AMP_NAME, AMP_TRIMS = "tone44m", "amp44m", (1105, 300)


def noise_values(count):
    x = 12345
    for _ in range(count):
        x = (x * 1103515245 + 12345) % 2147483648
        yield x / 2147483648.0 * 2.0 - 1.0


def signal(kind, rate, channels, f0, f1, amp, seconds):
    frames = int(rate * seconds)
    noise = noise_values(frames * channels)
    out = []
    for n in range(frames):
        t = n / rate
        for c in range(channels):
            if kind == "tone":
                v = math.sin(2 * math.pi * (f0 if c == 0 else f1) * t)
            elif kind == "chirp":
                v = math.sin(2 * math.pi * (f0 * t + (f1 - f0) * t * t / (2 * seconds)))
            elif kind == "noise":
                v = next(noise)
            elif kind == "clicks":
                v = 1.0 if n % (rate // f0) < 4 else 0.0
            else:
                raise ValueError(kind)
            out.append(int(round(v * amp * 32767)))
    return struct.pack("<%dh" % len(out), *out)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(root, "Engine", "Sound", "Mp3", "TestData")
    lines = []
    with tempfile.TemporaryDirectory() as temp:
        for name, kind, rate, channels, f0, f1, amp, seconds, options in FIXTURES:
            raw = os.path.join(temp, name + ".raw")
            with open(raw, "wb") as f:
                f.write(signal(kind, rate, channels, f0, f1, amp, seconds))
            khz = "%g" % (rate / 1000.0)
            subprocess.run(["lame", "--quiet", "-r", "-s", khz, "--bitwidth", "16", "--signed",
                            "--little-endian", "--resample", khz] + options +
                           [raw, os.path.join(folder, name + ".mp3")], check=True)
            lines.append("%s %s %d %d %g %g %g %g" % (name, kind, rate, channels, f0, f1, amp, seconds))
    with open(os.path.join(folder, AMP_SOURCE + ".mp3"), "rb") as f:
        data = f.read()
    with open(os.path.join(folder, AMP_NAME + ".mp3"), "wb") as f:
        f.write(b"AMP" + struct.pack("<ii", *AMP_TRIMS) + data)
    source = next(line for line in lines if line.startswith(AMP_SOURCE + " "))
    lines.append(AMP_NAME + source[len(AMP_SOURCE):])
    with open(os.path.join(folder, "fixtures.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    sys.exit(main())
