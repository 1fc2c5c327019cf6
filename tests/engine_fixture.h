// Small helpers shared by the engine tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "fnv.h"
#include "j6_engine.h"

// FNV-1a 64 of `n` bytes from the standard basis, as the host programs hash.
inline uint64_t fnv1a64_bytes(const void* data, size_t n) { return fnv1a64(kFnv64Basis, data, n); }

inline uint64_t state_hash(const j6_engine& e) { return fnv1a64_bytes(&e, sizeof e); }

// Renders `frames` in calls of `block` frames and returns all samples.
inline std::vector<int16_t> render(j6_engine* e, uint32_t frames, uint32_t block) {
  std::vector<int16_t> pcm(2 * static_cast<size_t>(frames));
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = frames - done < block ? frames - done : block;
    j6_render_stereo(e, pcm.data() + 2 * static_cast<size_t>(done), n);
    done += n;
  }
  return pcm;
}

// Names the first byte where two records differ, for failure messages.
inline size_t first_difference(const j6_engine& a, const j6_engine& b) {
  const auto* x = reinterpret_cast<const uint8_t*>(&a);
  const auto* y = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof a; ++i)
    if (x[i] != y[i]) return i;
  return sizeof a;
}
