// How the fast core (variants a, b and c) forms its shaped organ wheel
// samples and runs the chain's echo, and its entry with the form chosen by
// the caller.  Every kernel gives the same samples (shaped_wheels.h); the
// public entries take the best the machine runs, and the differential test
// drives each in turn.
#pragma once

#include <cstdint>

#include "j6_engine.h"

enum class wheel_kernel : uint8_t {
  split,  // split tables, a sample at a time: the device's form
  table,  // whole-wheel tables, a sample at a time
  sse2,   // whole-wheel tables a sample at a time; the bar sums and echo in SSE2 (x86-64)
  avx2,   // whole-wheel tables; the same in AVX2, the wheel loops with gathers, the rotor's taps and the scanner's reads
};
inline constexpr int kWheelKernels = 4;
// Their names, as the test and measuring programs print and take them.
inline constexpr const char* kWheelKernelName[kWheelKernels] = {"split", "table", "sse2", "avx2"};
// render_fast_with's bits for the chain's vector echo, 1 << (this + k),
// for the vector per-voice bar sums, and for the full rotor's taps and the
// scanner's wet reads in vectors (AVX2 alone).
inline constexpr int kEchoReachedShift = 8;
inline constexpr int kBarsReachedShift = 16;
inline constexpr int kRotorReachedShift = 24;
inline constexpr int kScannerReachedShift = 28;

// Whether this build has the kernel and this processor runs it.
bool wheel_kernel_available(wheel_kernel k);
// The kernel the public entries use: the last available one above.
wheel_kernel wheel_kernel_best();

// Variant v ('a', 'b' or 'c') with kernel k, which must be available.
// Returns the kernels whose wheel loops ran during the call, as bits
// 1 << k (a wheel outside the whole-wheel tables' weights takes the split
// form, and a block without shaped organ wheels reaches none), and the
// vector kernel whose echo ran, as 1 << (kEchoReachedShift + k), and whose
// per-voice bar sums ran, as 1 << (kBarsReachedShift + k), and whose
// rotor taps ran, as 1 << (kRotorReachedShift + k), and whose scanner
// reads ran, as 1 << (kScannerReachedShift + k).
uint32_t render_fast_with(char variant, wheel_kernel k, j6_engine* e, int16_t* out, uint32_t frames);
