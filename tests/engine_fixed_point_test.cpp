// The shared fixed-point rules at their boundaries, each against a plain
// reference written with 64-bit products, signed division or floor.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "fixed_point.h"
#include "xorshift32.h"

namespace {

// The extremes matter because kMin has no positive counterpart in int32_t: negating it overflows,
// so each rule needs an unsigned or wider path for it.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// floor(a / b) for any signs, written as division so that it does not
// lean on the shift the rules use.
constexpr int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The expected values are unsigned because the magnitude of kMin, 2147483648, is one more than
// int32_t can hold. kMin + 1 is the first input whose magnitude still fits.
TEST(FixedPoint, Mag32IsTheUnsignedMagnitude) {
  const struct { int32_t x; uint32_t want; } cases[] = {
      {kMin, 2147483648u}, {kMin + 1, 2147483647u}, {-1, 1u}, {0, 0u}, {1, 1u}, {kMax, 2147483647u},
  };
  for (const auto& c : cases) EXPECT_EQ(mag32(c.x), c.want) << "x " << c.x;
  // Guards against a result clamped to kMax, which would be off by one only for this single input.
  EXPECT_GT(mag32(kMin), static_cast<uint32_t>(kMax));
}

// The table steps across both limits by one: -32769 clamps while -32768 passes, and 32768 clamps
// while 32767 passes. The int32_t extremes would show a plain narrowing cast, which turns kMax
// into -1.
TEST(FixedPoint, Sat16ClampsToTheStoredRange) {
  const struct { int32_t x; int16_t want; } cases[] = {
      {kMin, -32768}, {-32769, -32768}, {-32768, -32768}, {-1, -1},       {0, 0},
      {32767, 32767}, {32768, 32767},   {kMax, 32767},
  };
  for (const auto& c : cases) EXPECT_EQ(sat16(c.x), c.want) << "x " << c.x;
}

// Inputs where the hi/lo split and the sign handling can go wrong.
constexpr int32_t kEdgeInputs[] = {kMin, kMin + 1, -65537, -65536, -65535, -32769, -32768, -1,
                                   0,    1,        32767,  32768,  65535,  65536,  kMax - 1, kMax};

// Both functions scale by g / 32768 and differ only in rounding, so they are checked against the
// same product. For x = -1 and g = 1 the floor gives -1 and the truncation gives 0.
TEST(FixedPoint, Q15ProductsRoundDownAndTowardZero) {
  for (uint32_t g = 0; g <= 32767; ++g) {
    for (const int32_t x : kEdgeInputs) {
      // A full-range x times a 15-bit gain needs up to 46 bits, so the reference must widen before
      // multiplying. A 32-bit product would overflow for the larger edge inputs.
      const int64_t p = int64_t{x} * g;
      // ASSERT rather than EXPECT ends the test at the first mismatch; with half a million pairs,
      // a broken rule would otherwise flood the log.
      ASSERT_EQ(q15_mul_floor(x, static_cast<uint16_t>(g)), floor_div(p, 32768)) << "x " << x << " g " << g;
      ASSERT_EQ(j6_filter_q15_exact(x, static_cast<uint16_t>(g)), p / 32768) << "x " << x << " g " << g;
    }
  }
}

// The two roundings part only when the product is negative and not a multiple of 32768. -1 * 16384
// leaves a remainder and splits into -1 and 0, while kMin * 32767 is exactly -65536 * 32767, so
// both agree.
TEST(FixedPoint, Q15FloorAndTruncationDifferOnlyForNegativeRemainders) {
  const struct { int32_t x; uint16_t g; int32_t floor, trunc; } cases[] = {
      {-1, 16384, -1, 0},
      {-32768, 16384, -16384, -16384},  // a multiple of 32768: both exact
      {1, 16384, 0, 0},
      {kMin, 32767, -2147418112, -2147418112},
      {kMax, 32767, 2147418111, 2147418111},
      {kMin, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(q15_mul_floor(c.x, c.g), c.floor) << "x " << c.x << " g " << c.g;
    EXPECT_EQ(j6_filter_q15_exact(c.x, c.g), c.trunc) << "x " << c.x << " g " << c.g;
  }
}

// The state moves by (x - state) * g / 32768 with the fraction dropped. From -16000 towards 16000
// at g = 850 the move is 27200000 / 32768 = 830, giving -15170. Truncation makes rising and
// falling moves symmetric, and it also means a small remaining distance is never closed.
TEST(FixedPoint, FilterStepMovesByTheTruncatedFraction) {
  const struct { int32_t state, x; uint16_t g; int32_t want; } cases[] = {
      {0, 10000, 16384, 5000},
      {0, -10000, 16384, -5000},
      {100, 100, 32767, 100},  // at rest
      {0, 1, 16384, 0},        // |d| g below 32768 truncates to no move
      {0, -1, 16384, 0},       // ... in both directions
      {-16000, 16000, 850, -16000 + 32000 * 850 / 32768},
      {16000, -16000, 7800, 16000 - 32000 * 7800 / 32768},
  };
  for (const auto& c : cases) {
    // filter_step updates its first argument in place, so the const table entry is copied first
    // and stays intact for the failure message.
    int32_t state = c.state;
    filter_step(state, c.x, c.g);
    EXPECT_EQ(state, c.want) << "state " << c.state << " x " << c.x << " g " << c.g;
  }
}

// Dividing by 32767 instead of 32768 is what makes the top gain an exact identity. Near zero the
// truncation shows: -1 at gain 1 gives 0, and -32767 is the first negative sample to reach -1.
TEST(FixedPoint, MasterGainIsTruncatingDivisionBy32767) {
  const struct { int16_t pcm; uint16_t gain; int32_t want; } cases[] = {
      {-32768, 32767, -32768}, {32767, 32767, 32767}, {32767, 1, 1}, {-1, 1, 0}, {-32767, 1, -1}, {-32768, 1, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(j6_master_gain_exact(c.pcm, c.gain), c.want) << c.pcm << " " << c.gain;

  // Sweeps the whole PCM range at the two gains that must be exact: 0 has to mute and 32767 has to
  // return the sample unchanged, including -32768.
  for (int32_t pcm = -32768; pcm <= 32767; ++pcm) {
    const auto p = static_cast<int16_t>(pcm);
    ASSERT_EQ(j6_master_gain_exact(p, 0), 0) << "pcm " << pcm;
    ASSERT_EQ(j6_master_gain_exact(p, 32767), pcm) << "pcm " << pcm;
  }
  // A spread of gains over every PCM value, and every gain over a spread
  // of PCM values (the correction step matters near multiples of 32767).
  for (uint32_t gain = 0; gain <= 32767; gain += gain < 64 ? 1 : 211)
    for (int32_t pcm = -32768; pcm <= 32767; ++pcm)
      ASSERT_EQ(j6_master_gain_exact(static_cast<int16_t>(pcm), static_cast<uint16_t>(gain)), pcm * int32_t(gain) / 32767)
          << "pcm " << pcm << " gain " << gain;
  // The reference product stays within int32_t, since 32768 * 32767 = 1073709056, so this sweep
  // needs no 64-bit step.
  for (uint32_t gain = 0; gain <= 32767; ++gain)
    for (const int32_t pcm : {-32768, -32767, -16384, -2, -1, 1, 2, 16383, 32766, 32767})
      ASSERT_EQ(j6_master_gain_exact(static_cast<int16_t>(pcm), static_cast<uint16_t>(gain)), pcm * int32_t(gain) / 32767)
          << "pcm " << pcm << " gain " << gain;
}

// The reciprocal is itself truncated, so multiplying and shifting alone falls short: for 65535 /
// 3, r is 21845 and 65535 * 21845 >> 16 gives 21844 instead of 21845. The results must still equal
// C++ division, which rounds toward zero for negative x.
TEST(FixedPoint, ReciprocalDivisionEqualsSignedDivision) {
  for (int32_t d = 1; d <= 20; ++d) {
    const uint32_t r = 65536u / static_cast<uint32_t>(d);
    // Last reciprocal case and first plain division on both sides, and the
    // plain division's extremes.
    for (const int32_t x : {65535, -65535, 65536, -65536, kMin, kMax})
      EXPECT_EQ(div_by_reciprocal(x, d, r), x / d) << "x " << x << " d " << d;
    // Exhaustive over the range up to the switch to plain division, because errors of one appear
    // only at scattered values near multiples of d.
    for (int32_t x = -65535; x <= 65535; ++x) ASSERT_EQ(div_by_reciprocal(x, d, r), x / d) << "x " << x << " d " << d;
  }
}

// Positive differences are divided by 128 and negative ones by 4096, both toward zero. An
// arithmetic shift would turn -1 into -1 rather than 0, and -4097 into -2 rather than -1.
TEST(FixedPoint, SagStepRisesBy128thFallsBy4096th) {
  const struct { int32_t d, want; } cases[] = {
      {-4095, 0}, {-4096, -1}, {-4097, -1}, {-8192, -2}, {-1, 0}, {0, 0},
      {127, 0},   {128, 1},    {255, 1},    {256, 2},    {kMin, kMin / 4096}, {kMax, kMax / 128},
  };
  for (const auto& c : cases) EXPECT_EQ(sag_step(c.d), c.want) << "d " << c.d;
  // Covers several quotient changes on the slow negative side and many on the positive side, with
  // the sign change at 0 in between.
  for (int32_t d = -20000; d <= 20000; ++d) ASSERT_EQ(sag_step(d), d >= 0 ? d / 128 : d / 4096) << "d " << d;
}

// The step is the gap divided by the divisor, rounded up: a gap of 10 over 3 moves 4, so 0 goes to
// 4 and 10 goes to 6. Rounding up keeps a nonzero gap moving by at least 1, so the ramp arrives
// instead of stalling. The 4000000000 case has a gap too large for a signed 32-bit difference.
TEST(FixedPoint, RampStepsByTheCeilingNeverPastTheTarget) {
  const struct { uint32_t current, target, divisor, want; } cases[] = {
      {0, 10, 3, 4},
      {0, 10, 20, 1},
      {10, 0, 3, 6},
      {0, 65536, 5, 13108},
      {0, 10, 10, 1},            // divisor equal to the gap: fast path
      {0, 10, 9, 2},             // one below: ceil(10 / 9)
      {0, 10, 1, 10},            // divisor 1 lands on the target
      {10, 0, 1, 0},
      {4000000000u, 0, 5, 3200000000u},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ramp(c.current, c.target, c.divisor), c.want) << c.current << " -> " << c.target << " / " << c.divisor;

  // A gap of 0 must stay put and a gap of 1 must close in one call, whatever the divisor. The
  // largest v is 0xFFFFFFFE so that v + 1 does not wrap to 0.
  for (const uint32_t divisor : {1u, 2u, 5u, 1800u, 240000u, 0xFFFFFFFEu}) {
    for (const uint32_t v : {0u, 1u, 65536u, 0xFFFFFFFEu}) {
      EXPECT_EQ(ramp(v, v, divisor), v) << "at rest, divisor " << divisor;
      EXPECT_EQ(ramp(v, v + 1, divisor), v + 1) << "gap of 1 up, divisor " << divisor;
      EXPECT_EQ(ramp(v + 1, v, divisor), v) << "gap of 1 down, divisor " << divisor;
    }
  }
}

// An independent form of the delay read: the delay in 1/256 sample is
// base * 256 + trunc(sin * depth / 32768); its whole part picks the newer
// sample and its fraction weighs in the next older one.
template <uint32_t N>
int32_t delay_read_reference(const int16_t (&line)[N], uint32_t pos, uint32_t phase, int32_t base, int32_t depth) {
  // The top 11 bits of the phase index the sine table. The swing is truncated toward zero before
  // it is added to the base; flooring here would shift negative swings by 1/256 sample.
  const int64_t delay = int64_t{base} * 256 + int64_t{j6_sine[phase >> 21]} * depth / 32768;
  // Flooring keeps frac within 0..255, so the two weights below always sum to 256.
  const int64_t whole = floor_div(delay, 256), frac = delay - whole * 256;
  // The second modulo brings a negative remainder back into the line: pos 5 read 168 back gives
  // -163, which becomes 861 in a line of 1024.
  const auto at = [&](int64_t back) { return int64_t{line[((int64_t{pos} - back) % N + N) % N]}; };
  return static_cast<int32_t>(floor_div(at(whole) * (256 - frac) + at(whole + 1) * frac, 256));
}

template <uint32_t N>
void fill_line(int16_t (&line)[N]) {
  // The fixed start value makes failures repeatable and fills two lines of different length with
  // the same leading samples. The upper 16 bits are used because the low bits of such a generator
  // repeat after short periods.
  uint32_t s = 0x5EEDu;
  for (auto& v : line) {
    s = s * 1664525u + 1013904223u;
    v = static_cast<int16_t>(s >> 16);
  }
}

// With depth 0 the phase must have no effect, so each case is read at the quarter points of the
// sine and at its last entry. Positions run past both ends: 0 - 248 wraps to 776, and 1031 - 173
// gives 858.
TEST(FixedPoint, FractionalReadWithoutDepthReadsBaseSamplesBack) {
  int16_t line[1024];
  fill_line(line);
  const struct { uint32_t pos; int32_t base; uint32_t index; } cases[] = {
      {500, 168, 332}, {5, 168, 861}, {0, 248, 776}, {1023, 240, 783}, {1024 + 7, 173, 858},
  };
  for (const auto& c : cases)
    for (const uint32_t phase : {0u, 0x40000000u, 0xC0000000u, 0xFFFFFFFFu})
      EXPECT_EQ(fractional_read(line, c.pos, phase, c.base, 0), line[c.index]) << "pos " << c.pos << " base " << c.base;
}

TEST(FixedPoint, FractionalReadInterpolatesTowardTheOlderSample) {
  int16_t horn[1024];
  int16_t scan[512];
  fill_line(horn);
  fill_line(scan);
  // The state must start nonzero, because xorshift maps zero to zero and would then yield the same
  // inputs forever.
  uint32_t s = 0xC0FFEEu;
  for (int i = 0; i < 20000; ++i) {
    // pos may be any 32-bit value, since both line lengths divide 2^32 and the index stays
    // continuous when the position counter wraps.
    const uint32_t pos = xorshift32(s), phase = xorshift32(s);
    // Depth is in 1/256 sample, so the maximum of 13568 is a swing of 53 samples, well below the
    // smallest base of 160.
    const int32_t depth = static_cast<int32_t>(xorshift32(s) % 13569u);
    const int32_t base = 160 + static_cast<int32_t>(xorshift32(s) % 100u);
    ASSERT_EQ(fractional_read(horn, pos, phase, base, depth), delay_read_reference(horn, pos, phase, base, depth))
        << "pos " << pos << " phase " << phase << " base " << base << " depth " << depth;
    // Base and depth are halved for the 512-sample line, so the delay keeps the same proportion to
    // the line and stays inside it.
    ASSERT_EQ(fractional_read(scan, pos, phase, base / 2, depth / 2), delay_read_reference(scan, pos, phase, base / 2, depth / 2))
        << "pos " << pos << " phase " << phase << " base " << base / 2 << " depth " << depth / 2;
  }
}

}  // namespace
