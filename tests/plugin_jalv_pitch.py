#!/usr/bin/env python3
# Checks one second of the plugin's output recorded by jack_rec (16-bit
# stereo), tenth of a second by tenth, on the left channel:
#   plugin_jalv_pitch.py WAV HZ
#     sounds at the pitch HZ: in at least 7 tenths louder than -50 dBFS and
#     with zero crossings that give HZ within 2 %;
#   plugin_jalv_pitch.py WAV --has HZ --lacks HZ2
#     a sound of several partials: in at least 7 tenths louder than -50 dBFS,
#     with HZ among its partials (its amplitude at least a tenth of the
#     tenth's RMS) and HZ2 no longer its main one (below 0.3; a pure tone
#     has 0.71).
import math
import struct
import sys
import wave

w = wave.open(sys.argv[1])
rate, n = w.getframerate(), w.getnframes()
if w.getsampwidth() != 2 or w.getnchannels() != 2:
    sys.exit("%s: not 16-bit stereo" % sys.argv[1])
left = struct.unpack("<%dh" % (2 * n), w.readframes(n))[0::2]


def partial(x, hz):
    """The amplitude at hz relative to the RMS of x (a pure tone: 0.71)."""
    k = 2 * math.cos(2 * math.pi * hz / rate)
    s1 = s2 = 0.0
    for v in x:
        s1, s2 = v + k * s1 - s2, s1
    power = max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)
    rms = math.sqrt(sum(v * v for v in x) / len(x))
    return math.sqrt(power) / len(x) / rms if rms > 0 else 0.0


mode = sys.argv[2:]
good, seen = 0, []
tenth = rate // 10
for k in range(n // tenth):
    x = left[k * tenth:(k + 1) * tenth]
    rms = math.sqrt(sum(v * v for v in x) / len(x)) / 32768
    loud = rms > 10 ** (-50 / 20)
    if mode[0] == "--has":
        has, lacks = float(mode[1]), float(mode[3])
        a, b = partial(x, has), partial(x, lacks)
        seen.append("%g Hz %.2f, %g Hz %.2f at %.4f" % (has, a, lacks, b, rms))
        good += loud and a >= 0.1 and b < 0.3
    else:
        want = float(mode[0])
        crossings = sum(1 for i in range(1, len(x)) if (x[i - 1] < 0) != (x[i] < 0))
        hz = crossings / 2 / (len(x) / rate)
        seen.append("%.0f Hz at %.4f" % (hz, rms))
        good += loud and abs(hz - want) <= 0.02 * want
print("tenths of a second: " + "; ".join(seen))
sys.exit(0 if good >= 7 else "the check held in %d of the tenths, not 7" % good)
