#include "rotor.h"
void rotor_setup(const j6_engine*, rotor_params* p) { *p = {}; }
void rotor_light(j6_engine*, const rotor_params*, uint32_t, int32_t y, int32_t* l, int32_t* r) { *l = *r = y; }
void rotor_full(j6_engine*, const rotor_params*, int32_t y, uint16_t, int32_t* l, int32_t* r) { *l = *r = y; }
