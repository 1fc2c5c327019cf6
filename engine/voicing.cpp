#include "voicing.h"
void voicing_setup(const j6_engine*, voicing_params* p) { *p = {}; }
uint32_t soft_clip(const uint16_t*, uint32_t, uint32_t m) { return m; }
int32_t amp_saturate(int32_t x, uint8_t) { return x; }
int32_t voicing_normal(j6_engine*, const voicing_params*, int32_t m) { return m; }
int32_t voicing_safe(j6_engine*, const voicing_params*, int32_t m) { return m; }
