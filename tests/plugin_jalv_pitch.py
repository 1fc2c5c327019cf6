#!/usr/bin/env python3
# plugin_jalv_pitch.py WAV HZ: the recording (16-bit stereo) sounds, and at
# the pitch HZ: in at least 7 of its ten tenths of a second the left
# channel is louder than -50 dBFS and its zero crossings give HZ within 2 %.
import math
import struct
import sys
import wave

w = wave.open(sys.argv[1])
want = float(sys.argv[2])
rate, n = w.getframerate(), w.getnframes()
if w.getsampwidth() != 2 or w.getnchannels() != 2:
    sys.exit("%s: not 16-bit stereo" % sys.argv[1])
left = struct.unpack("<%dh" % (2 * n), w.readframes(n))[0::2]
good, seen = 0, []
tenth = rate // 10
for k in range(n // tenth):
    x = left[k * tenth:(k + 1) * tenth]
    rms = math.sqrt(sum(v * v for v in x) / len(x)) / 32768
    crossings = sum(1 for i in range(1, len(x)) if (x[i - 1] < 0) != (x[i] < 0))
    hz = crossings / 2 / (len(x) / rate)
    seen.append("%.0f Hz at %.4f" % (hz, rms))
    if rms > 10 ** (-50 / 20) and abs(hz - want) <= 0.02 * want:
        good += 1
print("tenths of a second: " + ", ".join(seen))
sys.exit(0 if good >= 7 else "want %g Hz in 7 of the tenths, found it in %d" % (want, good))
