// AVX2 form of the full rotor's taps and mixes (rotor_vector.h), eight
// frames at a time; the frames left over take rotor_taps.
//
// Lanes do rotor_taps' arithmetic exactly.  The sine comes from its int32
// copy (shaped_wheels.h) by gather.  A line sample comes from a gather of
// the 32-bit word ending at it, whose upper half it is: the word starts
// one sample earlier, inside the engine record even at sample 0 (the lines
// are not its first member), and only its upper half is used.  Products
// fit in 32 bits as in the scalar code; divisions by a power of two
// truncate through the sign's bias, by 10 and 100 of a tap product
// (below 2^24) through div_small8, and the final one by 100 of any int32
// through the signed high product with the rounding constant.
#include <immintrin.h>

#include <cstddef>

#include "lanes_x86.h"
#include "rotor_vector.h"

static_assert(offsetof(j6_engine, horn_line) >= 2 && offsetof(j6_engine, drum_line) >= 2);  // line_at8

namespace {

constexpr uint32_t k10 = div_small_magic(10);
constexpr uint32_t k100 = div_small_magic(100);

// trunc(x / 100) for every int32 x: the high half of x times
// ceil(2^37 / 100), shifted by 5, plus one for negative x.
[[gnu::target("avx2")]] inline __m256i div100_8(__m256i x) {
  const __m256i m = _mm256_set1_epi32(1374389535);
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(x, m), 32);
  const __m256i odd = _mm256_mul_epi32(_mm256_srli_epi64(x, 32), m);
  const __m256i hi = _mm256_blend_epi32(even, odd, 0xAA);
  return _mm256_sub_epi32(_mm256_srai_epi32(hi, 5), _mm256_srai_epi32(x, 31));
}

}  // namespace

[[gnu::target("avx2")]] void rotor_taps_avx2(const j6_engine* e, const rotor_params* p, const int32_t* y,
                                             const int32_t* g, const uint32_t* hp, const uint32_t* dp,
                                             uint32_t pos0, int32_t* left, int32_t* right, uint32_t n) {
  const __m256i mask = _mm256_set1_epi32(static_cast<int>(kRotorLineMask));
  const __m256i side = _mm256_set1_epi32(static_cast<int>(kRotorSidePhase));
  const __m256i hundred = _mm256_set1_epi32(100);
  const int32_t depth = p->horn_depth;
  uint32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    const __m256i pos = _mm256_and_si256(
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(pos0 + j)), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)),
        mask);
    const __m256i h = load8(reinterpret_cast<const int32_t*>(hp + j));
    const __m256i d = load8(reinterpret_cast<const int32_t*>(dp + j));
    const __m256i s_hl = sine8(h), s_hr = sine8(_mm256_add_epi32(h, side));
    const __m256i s_dl = sine8(d), s_dr = sine8(_mm256_sub_epi32(d, side));
    const __m256i hl = fractional8(e->horn_line, kRotorLineMask, pos, s_hl, 168, depth);
    const __m256i hr = fractional8(e->horn_line, kRotorLineMask, pos, s_hr, 173, depth);
    const __m256i dl = fractional8(e->drum_line, kRotorLineMask, pos, s_dl, 240, depth / 3);
    const __m256i dr = fractional8(e->drum_line, kRotorLineMask, pos, s_dr, 248, depth / 3);
    const __m256i f_hl = _mm256_add_epi32(div_pow2_8(_mm256_mullo_epi32(s_hl, _mm256_set1_epi32(34)), 15), hundred);
    const __m256i f_hr = _mm256_add_epi32(div_pow2_8(s_hr, 10), hundred);
    const __m256i f_dl = _mm256_add_epi32(div_pow2_8(_mm256_mullo_epi32(s_dl, _mm256_set1_epi32(17)), 15), hundred);
    const __m256i f_dr = _mm256_add_epi32(div_pow2_8(_mm256_mullo_epi32(s_dr, _mm256_set1_epi32(17)), 15), hundred);
    const __m256i t223 = line_at8(e->horn_line, _mm256_and_si256(_mm256_sub_epi32(pos, _mm256_set1_epi32(223)), mask));
    const __m256i t257 = line_at8(e->horn_line, _mm256_and_si256(_mm256_sub_epi32(pos, _mm256_set1_epi32(257)), mask));
    const __m256i yv = load8(y + j), gv = load8(g + j);
    const __m256i dry = _mm256_mullo_epi32(yv, _mm256_sub_epi32(hundred, gv));
    const __m256i wet_l = _mm256_add_epi32(_mm256_add_epi32(div_small8(_mm256_mullo_epi32(hl, f_hl), k100),
                                                            div_small8(_mm256_mullo_epi32(dl, f_dl), k100)),
                                           div_small8(t223, k10));
    const __m256i wet_r = _mm256_add_epi32(_mm256_add_epi32(div_small8(_mm256_mullo_epi32(dr, f_dr), k100),
                                                            div_small8(_mm256_mullo_epi32(hr, f_hr), k100)),
                                           div_small8(t257, k10));
    store8(left + j, div100_8(_mm256_add_epi32(dry, _mm256_mullo_epi32(gv, wet_l))));
    store8(right + j, div100_8(_mm256_add_epi32(dry, _mm256_mullo_epi32(gv, wet_r))));
  }
  for (; j < n; ++j) rotor_taps(e, p, y[j], g[j], (pos0 + j) & kRotorLineMask, hp[j], dp[j], &left[j], &right[j]);
}
