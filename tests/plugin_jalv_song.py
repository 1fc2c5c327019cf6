#!/usr/bin/env python3
# Checks a recording of the plugin playing a song in a real host against
# j6play's rendering of the same song (both 16-bit stereo WAV at 44100 Hz):
#   plugin_jalv_song.py REC.wav REF.wav SECONDS
# Each is taken from its first sound on (the host's song starts at some
# frame of the plugin's run, and its block grid with it).  The engine in
# the host has run since it was loaded, so its tonewheels, vibrato and
# rotor stand elsewhere than in j6play's run from power-on: the samples
# differ, the notes must not.  Over the first SECONDS:
#   - every tenth of a second sounds (above -50 dBFS) where j6play's does
#     and is quiet where it is, the tenths beside a change excepted;
#   - in every half second the strength of each note's frequency, MIDI
#     notes 24 to 96 (the fundamentals and partials of what sounds), is
#     the same shape as in j6play's: a cosine of at least 0.9 between the
#     two, where the same half second a note away in pitch (the recording's
#     strengths one note up) gives clearly less.
import math
import struct
import sys
import wave


def left_of(path):
    w = wave.open(path)
    if w.getsampwidth() != 2 or w.getnchannels() != 2 or w.getframerate() != 44100:
        sys.exit("%s: not 16-bit stereo at 44100 Hz" % path)
    n = w.getnframes()
    return struct.unpack("<%dh" % (2 * n), w.readframes(n))[0::2]


rec_all, ref_all = left_of(sys.argv[1]), left_of(sys.argv[2])
seconds = float(sys.argv[3])
rate = 44100


def onset(x):
    for i, v in enumerate(x):
        if abs(v) >= 64:
            return i
    sys.exit("no sound at all")


rec = rec_all[onset(rec_all):]
ref = ref_all[onset(ref_all):]
span = int(seconds * rate)
if len(rec) < span or len(ref) < span:
    sys.exit("the recording has %.2f s from its first sound, j6play's %.2f s; %.2f s are compared" %
             (len(rec) / rate, len(ref) / rate, seconds))


def loud(x):
    return math.sqrt(sum(v * v for v in x) / len(x)) / 32768 > 10 ** (-50 / 20)


tenth = rate // 10
marks = [loud(ref[k * tenth:(k + 1) * tenth]) for k in range(span // tenth)]
wrong = []
for k, want in enumerate(marks):
    if (k > 0 and marks[k - 1] != want) or (k + 1 < len(marks) and marks[k + 1] != want):
        continue
    if loud(rec[k * tenth:(k + 1) * tenth]) != want:
        wrong.append("%.1f s %s" % (k / 10, "silent" if want else "sounding"))
print("tenths sounding in j6play's rendering: %d of %d" % (sum(marks), len(marks)))


def strengths(x):
    """The amplitude at each MIDI note's frequency, notes 24 to 97."""
    out = []
    for note in range(24, 98):
        k = 2 * math.cos(2 * math.pi * 440 * 2 ** ((note - 69) / 12) / rate)
        s1 = s2 = 0.0
        for v in x:
            s1, s2 = v + k * s1 - s2, s1
        out.append(math.sqrt(max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)))
    return out


def cosine(a, b):
    na, nb = math.sqrt(sum(v * v for v in a)), math.sqrt(sum(v * v for v in b))
    return sum(x * y for x, y in zip(a, b)) / (na * nb) if na > 0 and nb > 0 else 0.0


window = 4096
seen = []
for k in range(int(seconds * 2)):
    at = k * rate // 2
    a, b = strengths(rec[at:at + window]), strengths(ref[at:at + window])
    same, moved = cosine(a[:-1], b[:-1]), cosine(a[1:], b[:-1])
    seen.append("%.1f s %.2f (a note away %.2f)" % (k / 2, same, moved))
    if not (same >= 0.9 and moved < same - 0.2):
        wrong.append("%.1f s: notes %.2f alike, a note away %.2f" % (k / 2, same, moved))
print("half seconds, notes alike: " + "; ".join(seen))
if wrong:
    sys.exit("unlike j6play's rendering: " + "; ".join(wrong))
