// SSE2 and AVX2 forms of the chunk echo (echo_vector.h).  Frames go four
// (SSE2) or eight (AVX2) at a time; a group whose tap or write positions
// would wrap around the line's end takes echo_step frame by frame, as do
// the frames left over.
//
// Scaling and overflow, as in echo_step: |feedback x tap| <= 255 x 32768,
// |kl x tap| <= 100 x 32768, |kr x tap| <= 131 x 32768 and the level times
// the first quotient <= 255 x 42926, all below 2^24 (div_small's range);
// sum / 4 truncates through the sign's bias before the arithmetic shift.
#include <immintrin.h>

#include "echo_vector.h"
#include "lanes_x86.h"

namespace {

constexpr uint32_t k100 = div_small_magic(100);
constexpr uint32_t k130 = div_small_magic(130);

struct echo_consts {
  uint32_t pos;    // delay_pos at frame 0
  uint32_t delay;  // echo_delay
  int32_t feedback, level, kl, kr;
};

echo_consts consts_of(const j6_engine* e, const space_params* p) {
  return {e->delay_pos, static_cast<uint32_t>(p->echo_delay), e->delay_feedback, e->delay_mix,
          100 - p->delay_tone / 3, p->delay_tone / 5 + 80};
}

// Whether frames [j, j + k) write and tap without wrapping.
bool group_runs(const echo_consts& c, uint32_t j, uint32_t k) {
  const uint32_t w = (c.pos + j) & kEchoMask;
  const uint32_t r = (w - c.delay) & kEchoMask;
  return w + k - 1 <= kEchoMask && r + k - 1 <= kEchoMask;
}

void frame_scalar(j6_engine* e, const space_params* p, int32_t* left, int32_t* right, int32_t* sum, uint32_t j) {
  sum[j] = wrap_add(left[j], right[j]);
  echo_step(e, sum[j], &left[j], &right[j], p);
}

// ---- SSE2 -------------------------------------------------------------------

}  // namespace

void echo_chunk_sse2(j6_engine* e, const space_params* p, int32_t* left, int32_t* right, int32_t* sum, uint32_t n) {
  const echo_consts c = consts_of(e, p);
  const __m128i fb = _mm_set1_epi32(c.feedback), level = _mm_set1_epi32(c.level);
  const __m128i kl = _mm_set1_epi32(c.kl), kr = _mm_set1_epi32(c.kr);
  uint32_t j = 0;
  for (; j + 4 <= n; j += 4) {
    if (!group_runs(c, j, 4)) {
      for (uint32_t k = j; k < j + 4; ++k) frame_scalar(e, p, left, right, sum, k);
      continue;
    }
    const uint32_t w = (c.pos + j) & kEchoMask;
    const uint32_t r = (w - c.delay) & kEchoMask;
    const __m128i l = load4(left + j);
    const __m128i rt = load4(right + j);
    const __m128i s = _mm_add_epi32(l, rt);
    store4(sum + j, s);
    const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(e->delay_line + r));
    const __m128i tap = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
    const __m128i wr = _mm_add_epi32(div_small4(mul_low4(tap, fb), k130), div_pow2_4(s, 2));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(e->delay_line + w), _mm_packs_epi32(wr, wr));
    const __m128i el = div_small4(mul_low4(div_small4(mul_low4(tap, kl), k100), level), k100);
    const __m128i er = div_small4(mul_low4(div_small4(mul_low4(tap, kr), k100), level), k100);
    store4(left + j, _mm_add_epi32(l, el));
    store4(right + j, _mm_add_epi32(rt, er));
    e->delay_pos += 4;
  }
  for (; j < n; ++j) frame_scalar(e, p, left, right, sum, j);
}

[[gnu::target("avx2")]] void echo_chunk_avx2(j6_engine* e, const space_params* p, int32_t* left, int32_t* right,
                                             int32_t* sum, uint32_t n) {
  const echo_consts c = consts_of(e, p);
  const __m256i fb = _mm256_set1_epi32(c.feedback), level = _mm256_set1_epi32(c.level);
  const __m256i kl = _mm256_set1_epi32(c.kl), kr = _mm256_set1_epi32(c.kr);
  uint32_t j = 0;
  for (; j + 8 <= n; j += 8) {
    if (!group_runs(c, j, 8)) {
      for (uint32_t k = j; k < j + 8; ++k) frame_scalar(e, p, left, right, sum, k);
      continue;
    }
    const uint32_t w = (c.pos + j) & kEchoMask;
    const uint32_t r = (w - c.delay) & kEchoMask;
    const __m256i l = load8(left + j);
    const __m256i rt = load8(right + j);
    const __m256i s = _mm256_add_epi32(l, rt);
    store8(sum + j, s);
    const __m256i tap =
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(e->delay_line + r)));
    const __m256i wr = _mm256_add_epi32(div_small8(_mm256_mullo_epi32(tap, fb), k130), div_pow2_8(s, 2));
    // the saturating pack works within each 128-bit half: gather the halves' low words
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(wr, wr), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(e->delay_line + w), _mm256_castsi256_si128(packed));
    const __m256i el = div_small8(_mm256_mullo_epi32(div_small8(_mm256_mullo_epi32(tap, kl), k100), level), k100);
    const __m256i er = div_small8(_mm256_mullo_epi32(div_small8(_mm256_mullo_epi32(tap, kr), k100), level), k100);
    store8(left + j, _mm256_add_epi32(l, el));
    store8(right + j, _mm256_add_epi32(rt, er));
    e->delay_pos += 8;
  }
  for (; j < n; ++j) frame_scalar(e, p, left, right, sum, j);
}
