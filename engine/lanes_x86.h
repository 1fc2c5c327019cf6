// Integer lane helpers the fast core's x86-64 vector code shares
// (wheel_vector_x86.cpp, echo_vector_x86.cpp); included by those files
// alone, so no other build sees the intrinsics.
#pragma once

#include <immintrin.h>

#include <cstdint>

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
