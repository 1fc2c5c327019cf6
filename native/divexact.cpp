// divexact: checks the reverb damping's reciprocal division and the supply
// sag's asymmetric step against plain signed division on random data.
#include "host_checks.h"

#include <cstdio>

#include "divexact_check.h"
#include "fixed_point.h"

int main() {
  const divexact_result result =
      divexact_compare([](int32_t x, int32_t d, uint32_t r) { return div_by_reciprocal(x, d, r); },
                       [](int32_t d) { return sag_step(d); });
  return divexact_report(stdout, result);
}
