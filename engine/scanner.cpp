#include "scanner.h"
int32_t scanner_depth(const j6_engine*) { return 0; }
int32_t scanner_process(j6_engine*, int32_t x, int32_t) { return x; }
