// Read-only tables of the engine and the rules that make them.
//
// All tables are written at build time by tools/j6_tablegen.cpp (a host
// program) into the build tree, each from the rule below; the firmware itself
// never holds a floating-point value.  tests/engine_tables_test.cpp
// recomputes every rule independently of the generator.
//
//   j6_sine[i]          round(32767 sin(2 pi i / 2048))
//   j6_note_inc[n]      round(2^32 * 440 * 2^((n - 69) / 12) / 44100)
//   j6_wheel_even[w]    7 ((w + 1) mod 3) - 6
//   j6_wheel_odd[w]     ((11 w + 5) mod 19) - 9
//   j6_wheel_gain[w]    246 + ((13 w + 7) mod 21)
//   j6_saw_harmonics    1, 2, 3, 5, 9, 17, 33, 63
//   j6_saw_lut[r][i]    round(S sum_{h=1..H} (-1)^(h+1) sin(2 pi h i / 512) / h),
//                       clamped to +-32760, H = j6_saw_harmonics[r],
//                       S = 0.9 (2 / pi) 32767
//   b3_offset           -12, 7, 0, 12, 19, 24, 28, 31, 36 (semitones per bar)
//   pull_q8[p]          0, then round(256 * 2^((p - 8) / 2))
//   j6_rotor_breathe[i] trunc(29.787 sin(2 pi i / 2048))
//   j6_clip_K[i]        floor(512 i K / (512 i + K)), K = 16500, 20500, 30000
//   j6_guard_*_q15[i]   32767 for i = 0, else min(32767, floor(K 32767 / (256 i))),
//                       K = 15000 (input), 27000 (output)
#pragma once

#include "j6_engine.h"
