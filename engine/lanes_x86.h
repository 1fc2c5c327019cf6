// Integer lane helpers the fast core's x86-64 vector code shares
// (wheel_vector_x86.cpp, echo_vector_x86.cpp, rotor_vector_x86.cpp,
// scanner_vector_x86.cpp);
// included by those files alone, so no other build sees the intrinsics.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "div_small.h"
#include "shaped_wheels.h"

// The low 32 bits of each lane's product with w, whose lanes are all equal
// (SSE2 multiplies only the even lanes, 32 x 32 to 64 bits; the low half is
// the same signed or not).
inline __m128i mul_low4(__m128i a, __m128i w) {
  const __m128i even = _mm_mul_epu32(a, w);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), w);
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

inline __m128i load4(const int32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(int32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// trunc(x / 2^k) and div_small in four lanes, the SSE2 twins of
// div_pow2_8 and div_small8 below.
inline __m128i div_pow2_4(__m128i x, int k) {
  return _mm_srai_epi32(_mm_add_epi32(x, _mm_srli_epi32(_mm_srai_epi32(x, 31), 32 - k)), k);
}
inline __m128i div_small4(__m128i x, uint32_t magic) {
  const __m128i sign = _mm_srai_epi32(x, 31);
  const __m128i a = _mm_sub_epi32(_mm_xor_si128(x, sign), sign);
  const __m128i m = _mm_set1_epi32(static_cast<int>(magic));
  const __m128i even = _mm_srli_epi64(_mm_mul_epu32(a, m), 32);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), m);
  const __m128i q = _mm_or_si128(even, _mm_and_si128(odd, _mm_set_epi32(-1, 0, -1, 0)));
  return _mm_sub_epi32(_mm_xor_si128(q, sign), sign);
}

[[gnu::target("avx2")]] inline __m256i load8(const int32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
[[gnu::target("avx2")]] inline void store8(int32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// trunc(x / 2^k), 1 <= k <= 31: the arithmetic shift after the bias
// 2^k - 1 for negative x.
[[gnu::target("avx2")]] inline __m256i div_pow2_8(__m256i x, int k) {
  return _mm256_srai_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(_mm256_srai_epi32(x, 31), 32 - k)), k);
}

// div_small (div_small.h) in eight lanes, magic = div_small_magic(d):
// |x| < 2^24.
[[gnu::target("avx2")]] inline __m256i div_small8(__m256i x, uint32_t magic) {
  const __m256i a = _mm256_abs_epi32(x);
  const __m256i m = _mm256_set1_epi32(static_cast<int>(magic));
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(a, m), 32);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(a, 32), m);
  return _mm256_sign_epi32(_mm256_blend_epi32(even, odd, 0xAA), x);
}

// line[i] for each lane's i within the line: the upper half of the 32-bit
// word that ends at line[i].  For i = 0 the word starts one sample before
// the line, which must lie inside the same record (a delay line of the
// engine record that is not its first member); its lower half is unused.
[[gnu::target("avx2")]] inline __m256i line_at8(const int16_t* line, __m256i i) {
  const __m256i word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(line),
                                              _mm256_sub_epi32(_mm256_slli_epi32(i, 1), _mm256_set1_epi32(2)), 1);
  return _mm256_srai_epi32(word, 16);
}

// fractional_read (fixed_point.h) in eight lanes over a line of mask + 1
// samples at write positions pos, with s the sine of each lane's angle.
[[gnu::target("avx2")]] inline __m256i fractional8(const int16_t* line, uint32_t mask, __m256i pos, __m256i s,
                                                   int32_t base, int32_t depth) {
  const __m256i mk = _mm256_set1_epi32(static_cast<int>(mask));
  const __m256i m = div_pow2_8(_mm256_mullo_epi32(s, _mm256_set1_epi32(depth)), 15);
  const __m256i delay = _mm256_srli_epi32(_mm256_add_epi32(m, _mm256_set1_epi32(base * 256)), 8);
  const __m256i frac = _mm256_and_si256(m, _mm256_set1_epi32(0xFF));
  const __m256i i = _mm256_and_si256(_mm256_sub_epi32(pos, delay), mk);
  const __m256i older = _mm256_and_si256(_mm256_sub_epi32(i, _mm256_set1_epi32(1)), mk);
  const __m256i sum =
      _mm256_add_epi32(_mm256_mullo_epi32(line_at8(line, i), _mm256_sub_epi32(_mm256_set1_epi32(256), frac)),
                       _mm256_mullo_epi32(line_at8(line, older), frac));
  return _mm256_srai_epi32(sum, 8);
}

// j6_sine[phase >> 21] in eight lanes, from its widened copy.
[[gnu::target("avx2")]] inline __m256i sine8(__m256i phase) {
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(j6_sine_wide), _mm256_srli_epi32(phase, 21), 4);
}
