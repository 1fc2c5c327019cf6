// One float multiplication, as a slip in a firmware source would bring in:
// on a core without a floating-point unit it becomes a call to
// __aeabi_fmul, and the image must then fail to link.
#include <cstdint>

extern "C" int32_t j6_float_canary(int32_t x) {
  const float scaled = static_cast<float>(x) * 0.5f;
  return static_cast<int32_t>(scaled);
}
