// The scanner's wet path over a chunk in AVX2 for the fast core's chain,
// where wheel_vector_has_avx2() says the processor runs it.
//
// Frame by frame the scanner (scanner_step in scanner.h) moves its mix and
// angle, reads its line and writes it.  Its read lies at least 88 samples
// behind the write position (the 155-sample centre less the deepest sweep
// of 67), so while a chunk is shorter than that no read sees what the same
// chunk wrote: the caller runs scanner_advance for every frame first,
// keeping each frame's angle and mix, and the reads and blends follow here
// eight frames at a time.  As for the rotor, SSE2 keeps the scalar reads.
#pragma once

#include <cstdint>

#include "j6_engine.h"
#include "scanner.h"

// The longest chunk whose reads see nothing the chunk wrote.
inline constexpr uint32_t kScannerTapsChunk = 88;

// Frames [0, n), n <= kScannerTapsChunk, after scanner_advance ran for
// each: x[i] the frame's input, phase[i] and mix[i] what it returned (mix
// 0 for a dry frame), the line read at (pos0 + i) & 511 before the frame's
// write.  x[i] becomes the scanner's output, as scanner_step gives it.
void scanner_taps_avx2(const j6_engine* e, int32_t depth, const uint32_t* phase, const int32_t* mix, uint32_t pos0,
                       int32_t* x, uint32_t n);
