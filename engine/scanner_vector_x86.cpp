// AVX2 form of the scanner's wet path (scanner_vector.h), eight frames at
// a time; the frames left over take scanner_blend.  The read is
// fractional8 (lanes_x86.h), the blend x + ((wet - x) x mix >> 15) in
// wrapping 32-bit lanes with the arithmetic shift, as scanner_blend does.
#include <immintrin.h>

#include <cstddef>

#include "lanes_x86.h"
#include "scanner_vector.h"

static_assert(offsetof(j6_engine, vibrato_line) >= 2);  // line_at8

[[gnu::target("avx2")]] void scanner_taps_avx2(const j6_engine* e, int32_t depth, const uint32_t* phase,
                                               const int32_t* mix, uint32_t pos0, int32_t* x, uint32_t n) {
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(kScannerLineMask));
  uint32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i pos = _mm256_and_si256(
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(pos0 + j)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
        mask);
    const __m256i s = sine8(load8(reinterpret_cast<const int32_t*>(phase + j)));
    const __m256i wet = fractional8(e->vibrato_line, kScannerLineMask, pos, s, kScannerCentreDelay, depth);
    const __m256i xv = load8(x + j);
    const __m256i blend = _mm256_mullo_epi32(_mm256_sub_epi32(wet, xv), load8(mix + j));
    store8(x + j, _mm256_add_epi32(xv, _mm256_srai_epi32(blend, 15)));
  }
  for (; j < n; ++j)
    if (mix[j] != 0)
      x[j] = scanner_blend(e, x[j], depth, phase[j], (pos0 + j) & kScannerLineMask, static_cast<uint16_t>(mix[j]));
}
