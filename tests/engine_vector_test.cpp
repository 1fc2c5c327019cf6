// The fast core's x86-64 vector code against the scalar code it replaces:
// the wheel loops (wheel_vector.h), the chunk echo (echo_vector.h), the
// full rotor's taps (rotor_vector.h) and the scanner's reads
// (scanner_vector.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "echo_vector.h"
#include "rotor_vector.h"
#include "scanner_vector.h"
#include "shaped_wheels.h"
#include "wheel_vector.h"
#include "xorshift32.h"

namespace {

// The scalar loops the vector forms replace.
uint32_t fill_scalar(const int32_t* table, uint32_t p, uint32_t inc, int32_t* out, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    p += inc;
    out[i] = table[p >> 20];
  }
  return p;
}

uint32_t weigh_scalar(const int32_t* table, uint32_t p, uint32_t inc, int32_t drive, int32_t leak, int32_t* t,
                      int32_t* s, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) {
    p += inc;
    t[i] += table[p >> 20] * drive;
    if (s != nullptr) s[i] += table[p >> 20] * leak;
  }
  return p;
}

struct vector_form {
  const char* name;
  uint32_t (*fill)(const int32_t*, uint32_t, uint32_t, int32_t*, uint32_t);
  uint32_t (*weigh)(const int32_t*, uint32_t, uint32_t, int32_t, int32_t, int32_t*, int32_t*, uint32_t);
  bool runs;
};

// Every length up to past two vector widths and a steady chunk, phases
// that wrap inside the run, the largest weights and negative samples; the
// sums start non-zero so that the forms must add, not store.
TEST(WheelVector, LoopsGiveTheScalarValuesForEveryLength) {
  const vector_form forms[] = {{"avx2", wheel_fill_avx2, wheel_weigh_avx2, wheel_vector_has_avx2()}};
  uint32_t x = 0x1234567u;
  for (const vector_form& f : forms) {
    if (!f.runs) continue;
    for (int w : {0, 45, 90}) {
      const int32_t* table = j6_shaped_wheel[w];
      for (uint32_t n = 0; n <= 70; ++n) {
        const uint32_t p = xorshift32(x), inc = n % 2 ? j6_note_inc[24 + w] : 0xFFFFF000u;
        const int32_t drive = n % 3 ? 27648 : 1, leak = n % 5 ? 255 : 0;
        std::vector<int32_t> want(72, -7), got(72, -7), ts(72), tg(72), ss(72), sg(72);
        for (uint32_t i = 0; i < 72; ++i) ts[i] = tg[i] = ss[i] = sg[i] = static_cast<int32_t>(i * 1000) - 30000;
        EXPECT_EQ(fill_scalar(table, p, inc, want.data(), n), f.fill(table, p, inc, got.data(), n)) << f.name;
        EXPECT_EQ(want, got) << f.name << " fill, wheel " << w << ", " << n << " frames";
        const bool leaking = n % 4 != 0;
        EXPECT_EQ(weigh_scalar(table, p, inc, drive, leak, ts.data(), leaking ? ss.data() : nullptr, n),
                  f.weigh(table, p, inc, drive, leak, tg.data(), leaking ? sg.data() : nullptr, n));
        EXPECT_EQ(ts, tg) << f.name << " weigh, wheel " << w << ", " << n << " frames";
        EXPECT_EQ(ss, sg) << f.name << " weigh (leak), wheel " << w << ", " << n << " frames";
      }
    }
  }
}

// A voice's bar sums over a whole chunk: no bars, one, all nine, repeated
// slots, the largest gains and samples of both signs.
TEST(WheelVector, BarSumsGiveTheScalarSums) {
  using bars_fn = void (*)(const int32_t*, const uint8_t*, const uint8_t*, const uint16_t*, uint8_t, int32_t*);
  const struct {
    const char* name;
    bars_fn run;
    bool runs;
  } forms[] = {{"sse2", voice_bars_sse2, true}, {"avx2", voice_bars_avx2, wheel_vector_has_avx2()}};
  uint32_t x = 0xBA5Eu;
  std::vector<int32_t> buf(J6_WHEELS * kVoiceBarFrames);
  for (int32_t& v : buf) v = static_cast<int32_t>(xorshift32(x) % 71597) - 35798;
  uint16_t gain[J6_BANKS * J6_BARS];
  for (int k = 0; k < J6_BANKS * J6_BARS; ++k) gain[k] = static_cast<uint16_t>(k % 2 ? 256 : xorshift32(x) % 257);
  for (const auto& f : forms) {
    if (!f.runs) continue;
    for (uint8_t count = 0; count <= J6_BARS; ++count) {
      uint8_t slot[J6_BARS], gain_index[J6_BARS];
      for (int j = 0; j < J6_BARS; ++j) {
        slot[j] = static_cast<uint8_t>(j == 3 ? slot[0] : xorshift32(x) % J6_WHEELS);
        gain_index[j] = static_cast<uint8_t>(xorshift32(x) % (J6_BANKS * J6_BARS));
      }
      int32_t want[kVoiceBarFrames] = {}, got[kVoiceBarFrames];
      for (uint8_t j = 0; j < count; ++j)
        for (uint32_t i = 0; i < kVoiceBarFrames; ++i)
          want[i] += buf[slot[j] * kVoiceBarFrames + i] * gain[gain_index[j]];
      f.run(buf.data(), slot, gain_index, gain, count, got);
      for (uint32_t i = 0; i < kVoiceBarFrames; ++i) ASSERT_EQ(want[i], got[i]) << f.name << " bars " << int{count} << " frame " << i;
    }
  }
}

// The lanes' division by a small constant is trunc(x / d) for every x it
// meets, and both signs.
TEST(EchoVector, SmallDivisionTruncatesForTheWholeRange) {
  for (uint32_t d : {10u, 100u, 130u}) {
    int32_t a = 0;
    const int32_t di = static_cast<int32_t>(d);
    while (a < (1 << 24) && div_small(a, d) == a / di && div_small(-a, d) == -a / di) ++a;
    EXPECT_EQ(1 << 24, a) << "first wrong at +-" << a << " / " << d;
  }
}

// The chunk echo against n calls of echo_step: every chunk length, delays
// whose effective length is 0, the chunk's length, 16383 (reading ahead)
// and the engine's range, the line's end inside the chunk, the largest
// bytes and samples that saturate the line.
TEST(EchoVector, ChunkGivesTheFrameByFrameEcho) {
  using chunk_fn = void (*)(j6_engine*, const space_params*, int32_t*, int32_t*, int32_t*, uint32_t);
  struct form {
    const char* name;
    chunk_fn run;
    bool runs;
  } forms[] = {{"sse2", echo_chunk_sse2, true}, {"avx2", echo_chunk_avx2, wheel_vector_has_avx2()}};
  static j6_engine ref, got;
  uint32_t x = 0xC0FFEEu;
  for (const form& f : forms) {
    if (!f.runs) continue;
    for (int32_t delay : {1400, 15400, 16384, 16384 + 64, 16383, 37100})
      for (uint32_t pos : {0u, 16380u, 16383u - 20u, 777u})
        for (uint32_t n = 1; n <= 64; n += (n < 12 ? 1 : 7)) {
          space_params p{};
          p.echo_delay = delay;
          p.delay_tone = static_cast<uint8_t>(xorshift32(x));
          if (!echo_chunk_fits(&p, n)) continue;
          j6_reset(&ref);
          ref.delay_pos = pos;
          ref.delay_mix = static_cast<uint8_t>(n % 2 ? 255 : xorshift32(x));
          ref.delay_feedback = static_cast<uint8_t>(n % 3 ? 255 : xorshift32(x));
          for (int16_t& v : ref.delay_line) v = static_cast<int16_t>(xorshift32(x));
          int32_t lr[64], rr[64], lg[64], rg[64], sum[64];
          for (uint32_t i = 0; i < 64; ++i) {
            lr[i] = lg[i] = static_cast<int32_t>(xorshift32(x)) >> (i % 2 ? 1 : 12);
            rr[i] = rg[i] = static_cast<int32_t>(xorshift32(x)) >> (i % 3 ? 1 : 12);
          }
          got = ref;
          for (uint32_t i = 0; i < n; ++i) echo_step(&ref, wrap_add(lr[i], rr[i]), &lr[i], &rr[i], &p);
          f.run(&got, &p, lg, rg, sum, n);
          const std::string where = std::string(f.name) + " delay " + std::to_string(delay) + " pos " +
                                    std::to_string(pos) + " frames " + std::to_string(n);
          for (uint32_t i = 0; i < n; ++i) {
            ASSERT_EQ(lr[i], lg[i]) << where << " left " << i;
            ASSERT_EQ(rr[i], rg[i]) << where << " right " << i;
          }
          ASSERT_EQ(ref.delay_pos, got.delay_pos) << where;
          ASSERT_EQ(0, std::memcmp(ref.delay_line, got.delay_line, sizeof ref.delay_line)) << where;
        }
  }
}

// The rotor's taps over a chunk against rotor_taps frame by frame: every
// chunk length, write positions whose taps wrap around the lines' start
// (sample 0 and 1023 read), the deepest and no sweep, angles that wrap,
// amounts from 0 to past 100 and inputs over the whole int32 range (the
// last division takes any int32), lines of full-scale samples.
TEST(RotorVector, TapsGiveTheFrameByFrameTaps) {
  if (!wheel_vector_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
  static j6_engine e;
  j6_reset(&e);
  uint32_t x = 0x0707u;
  for (int16_t& v : e.horn_line) v = static_cast<int16_t>(xorshift32(x));
  for (int16_t& v : e.drum_line) v = static_cast<int16_t>(xorshift32(x));
  e.horn_line[0] = e.drum_line[0] = -32768;
  e.horn_line[1023] = e.drum_line[1023] = 32767;
  for (int32_t depth : {0, 13568, 8 * 256, 11 * 256})
    for (uint32_t pos0 : {0u, 1u, 170u, 224u, 257u, 1000u, 1023u})
      for (uint32_t n = 1; n <= kRotorTapsChunk; n += (n < 20 ? 1 : 13)) {
        rotor_params p{};
        p.horn_depth = depth;
        int32_t y[kRotorTapsChunk], g[kRotorTapsChunk], want_l[kRotorTapsChunk], want_r[kRotorTapsChunk];
        int32_t got_l[kRotorTapsChunk], got_r[kRotorTapsChunk];
        uint32_t hp[kRotorTapsChunk], dp[kRotorTapsChunk];
        uint32_t h = xorshift32(x), d = xorshift32(x);
        for (uint32_t i = 0; i < n; ++i) {
          h += i % 5 ? 0x00FFFFFFu : 0x9E3779B9u;
          d += 0x00123457u;
          hp[i] = h;
          dp[i] = d;
          y[i] = static_cast<int32_t>(xorshift32(x)) >> (i % 3 == 0 ? 0 : 14);
          g[i] = static_cast<int32_t>(i % 4 == 0 ? 100 : xorshift32(x) % 128);
          rotor_taps(&e, &p, y[i], g[i], (pos0 + i) & kRotorLineMask, hp[i], dp[i], &want_l[i], &want_r[i]);
        }
        rotor_taps_avx2(&e, &p, y, g, hp, dp, pos0, got_l, got_r, n);
        for (uint32_t i = 0; i < n; ++i) {
          ASSERT_EQ(want_l[i], got_l[i]) << "depth " << depth << " pos " << pos0 << " frames " << n << " left " << i;
          ASSERT_EQ(want_r[i], got_r[i]) << "depth " << depth << " pos " << pos0 << " frames " << n << " right " << i;
        }
      }
}

// The scanner's reads over a chunk against scanner_blend frame by frame:
// every chunk length, reads that wrap around the line's start, the deepest
// and no sweep, dry frames (mix 0) among wet ones, the largest mix and
// inputs over the whole int32 range.
TEST(ScannerVector, ReadsGiveTheFrameByFrameBlend) {
  if (!wheel_vector_has_avx2()) GTEST_SKIP() << "no AVX2 on this processor";
  static j6_engine e;
  j6_reset(&e);
  uint32_t x = 0x5CA7u;
  for (int16_t& v : e.vibrato_line) v = static_cast<int16_t>(xorshift32(x));
  e.vibrato_line[0] = -32768;
  e.vibrato_line[511] = 32767;
  for (int32_t depth : {0, 16972, 3000})
    for (uint32_t pos0 : {0u, 1u, 100u, 160u, 511u})
      for (uint32_t n = 1; n <= kScannerTapsChunk; n += (n < 20 ? 1 : 11)) {
        uint32_t phase[kScannerTapsChunk];
        int32_t mix[kScannerTapsChunk], want[kScannerTapsChunk], got[kScannerTapsChunk];
        uint32_t ph = xorshift32(x);
        for (uint32_t i = 0; i < n; ++i) {
          ph += i % 7 ? kScannerLfoStep : 0x7FFFFFFFu;
          phase[i] = ph;
          mix[i] = i % 5 == 2 ? 0 : (i % 3 ? 32767 : static_cast<int32_t>(xorshift32(x) % 32768));
          got[i] = static_cast<int32_t>(xorshift32(x)) >> (i % 2 ? 0 : 15);
          want[i] = mix[i] != 0 ? scanner_blend(&e, got[i], depth, phase[i], (pos0 + i) & kScannerLineMask,
                                                static_cast<uint16_t>(mix[i]))
                                : got[i];
        }
        scanner_taps_avx2(&e, depth, phase, mix, pos0, got, n);
        for (uint32_t i = 0; i < n; ++i)
          ASSERT_EQ(want[i], got[i]) << "depth " << depth << " pos " << pos0 << " frames " << n << " frame " << i;
      }
}

}  // namespace
