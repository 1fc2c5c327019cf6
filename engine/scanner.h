// Vibrato and chorus scanner: a 512-sample line read at a swept position.
#pragma once

#include <cstdint>

#include "j6_engine.h"

// Sweep depth for the block, in 1/256 sample.
int32_t scanner_depth(const j6_engine* e);

int32_t scanner_process(j6_engine* e, int32_t x, int32_t depth);
