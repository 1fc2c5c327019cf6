// filtexact: checks the truncating Q15 product against a 64-bit reference
// (INT32_MIN included) and the soft-clip tables' interpolation against a
// second way of writing it.  Every failed check is a standard assertion.
#include "host_checks.h"

#include <cstdio>

#include "filtexact_check.h"
#include "fixed_point.h"

int main() {
  const q15_run q15 = filtexact_q15_cases([](int32_t x, uint16_t g) { return j6_filter_q15_exact(x, g); });
  if (q15.mismatch) {
    const int32_t x = q15.mismatch->x;
    const uint16_t g = q15.mismatch->g;
    const int64_t want = q15.mismatch->want;
    assert(j6_filter_q15_exact(x,g)==want);
  }

  const clip_table tables[] = {clip_table(j6_clip_16500), clip_table(j6_clip_20500), clip_table(j6_clip_30000)};
  const lut_run lut = filtexact_lut_cases(tables);
  if (lut.mismatch) {
    const uint32_t a = lut.mismatch->a, b = lut.mismatch->b;
    assert(b>=a);
    const uint32_t new_y = lut.mismatch->new_y, old_y = lut.mismatch->old_y;
    assert(new_y==old_y);
  }

  std::printf("PASS %llu exact Q15 signed-division cases (including INT32_MIN); %llu exhaustive softclip LUT "
              "interpolations\n",
              static_cast<unsigned long long>(q15.cases), static_cast<unsigned long long>(lut.cases));
  return 0;
}
