#include "space.h"
void space_setup(const j6_engine*, space_params* p) { *p = {}; }
void space_process(j6_engine*, int32_t*, int32_t*, const space_params*) {}
