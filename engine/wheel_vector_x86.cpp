// AVX2 forms of the wheel loops and SSE2 and AVX2 forms of the bar sums
// (wheel_vector.h).  The wheel loops go eight frames at a time; the frames
// left over take the scalar step, so every n is exact.
//
// Scaling and overflow: lanes hold the same 32-bit values as the scalar
// loop; a product r x drive or r x leak is below 35798 x 2^15 < 2^31 and
// the sums stay below 2^31 (render_fast.cpp), so the wrapping vector
// arithmetic meets the scalar int32 arithmetic value for value.
#include "wheel_vector.h"

#include <immintrin.h>

#include "lanes_x86.h"

namespace {

[[gnu::target("avx2")]] inline __m256i phases8(uint32_t p, uint32_t inc) {
  const __m256i k = _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 8);
  return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(p)),
                          _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int>(inc)), k));
}

[[gnu::target("avx2")]] inline __m256i gather8(const int32_t* table, __m256i phase) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), _mm256_srli_epi32(phase, 20), 4);
}

// The frames [i, n) one at a time, after vector steps that left p at
// frame i - 1.
inline uint32_t fill_rest(const int32_t* table, uint32_t p, uint32_t inc, int32_t* out, uint32_t i, uint32_t n) {
  for (; i < n; ++i) {
    p += inc;
    out[i] = table[p >> 20];
  }
  return p;
}

inline uint32_t weigh_rest(const int32_t* table, uint32_t p, uint32_t inc, int32_t drive, int32_t leak, int32_t* t,
                           int32_t* s, uint32_t i, uint32_t n) {
  for (; i < n; ++i) {
    p += inc;
    const int32_t r = table[p >> 20];
    t[i] += r * drive;
    if (s != nullptr) s[i] += r * leak;
  }
  return p;
}

}  // namespace

[[gnu::target("avx2")]] uint32_t wheel_fill_avx2(const int32_t* table, uint32_t p, uint32_t inc, int32_t* out,
                                                 uint32_t n) {
  uint32_t i = 0;
  if (n >= 8) {
    __m256i phase = phases8(p, inc);
    const __m256i step = _mm256_set1_epi32(static_cast<int>(8 * inc));
    for (; i + 8 <= n; i += 8) {
      store8(out + i, gather8(table, phase));
      phase = _mm256_add_epi32(phase, step);
    }
    p += i * inc;
  }
  return fill_rest(table, p, inc, out, i, n);
}

[[gnu::target("avx2")]] uint32_t wheel_weigh_avx2(const int32_t* table, uint32_t p, uint32_t inc, int32_t drive,
                                                  int32_t leak, int32_t* t, int32_t* s, uint32_t n) {
  uint32_t i = 0;
  if (n >= 8) {
    __m256i phase = phases8(p, inc);
    const __m256i step = _mm256_set1_epi32(static_cast<int>(8 * inc));
    const __m256i d = _mm256_set1_epi32(drive);
    const __m256i l = _mm256_set1_epi32(leak);
    if (s != nullptr) {
      for (; i + 8 <= n; i += 8) {
        const __m256i r = gather8(table, phase);
        phase = _mm256_add_epi32(phase, step);
        store8(t + i, _mm256_add_epi32(load8(t + i), _mm256_mullo_epi32(r, d)));
        store8(s + i, _mm256_add_epi32(load8(s + i), _mm256_mullo_epi32(r, l)));
      }
    } else {
      for (; i + 8 <= n; i += 8) {
        const __m256i r = gather8(table, phase);
        phase = _mm256_add_epi32(phase, step);
        store8(t + i, _mm256_add_epi32(load8(t + i), _mm256_mullo_epi32(r, d)));
      }
    }
    p += i * inc;
  }
  return weigh_rest(table, p, inc, drive, leak, t, s, i, n);
}

void voice_bars_sse2(const int32_t* buf, const uint8_t* slot, const uint8_t* gain_index, const uint16_t* gain,
                     uint8_t count, int32_t* u) {
  __m128i sum[kVoiceBarFrames / 4] = {};
  for (uint8_t j = 0; j < count; ++j) {
    const __m128i g = _mm_set1_epi32(gain[gain_index[j]]);
    const int32_t* w = buf + slot[j] * kVoiceBarFrames;
    for (uint32_t q = 0; q < kVoiceBarFrames / 4; ++q) sum[q] = _mm_add_epi32(sum[q], mul_low4(load4(w + 4 * q), g));
  }
  for (uint32_t q = 0; q < kVoiceBarFrames / 4; ++q) store4(u + 4 * q, sum[q]);
}

[[gnu::target("avx2")]] void voice_bars_avx2(const int32_t* buf, const uint8_t* slot, const uint8_t* gain_index,
                                             const uint16_t* gain, uint8_t count, int32_t* u) {
  __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
  for (uint8_t j = 0; j < count; ++j) {
    const __m256i g = _mm256_set1_epi32(gain[gain_index[j]]);
    const int32_t* w = buf + slot[j] * kVoiceBarFrames;
    lo = _mm256_add_epi32(lo, _mm256_mullo_epi32(load8(w), g));
    hi = _mm256_add_epi32(hi, _mm256_mullo_epi32(load8(w + 8), g));
  }
  store8(u, lo);
  store8(u + 8, hi);
}

bool wheel_vector_has_avx2() { return __builtin_cpu_supports("avx2"); }
