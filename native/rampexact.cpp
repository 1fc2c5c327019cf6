// rampexact: checks the engine's ramp against a reference without its fast
// path, on random unsigned values.
#include "host_checks.h"

#include <cstdio>

#include "fixed_point.h"
#include "rampexact_check.h"

// The signed-magnitude boundaries named on the success line are fixed by the
// rule, so they are proved when this program compiles.
static_assert(mag32(INT32_MIN) == 0x80000000u);
static_assert(mag32(INT32_MIN) > static_cast<uint32_t>(INT32_MAX));
static_assert(mag32(INT32_MIN + 1) == 0x7FFFFFFFu);
static_assert(mag32(INT32_MAX) == 0x7FFFFFFFu);
static_assert(mag32(-1) == 1u && mag32(0) == 0u && mag32(1) == 1u);

int main() {
  const rampexact_result result =
      rampexact_compare([](uint32_t current, uint32_t target, uint32_t divisor) { return ramp(current, target, divisor); });
  return rampexact_report(stdout, stderr, result);
}
