// A live engine and performance record for the performance-layer tests,
// and ways to look at what the layer has asked the engine to play.
#pragma once

#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

#include "j6_engine.h"
#include "j6_performance.h"

struct perf_rig {
  j6_engine e;
  j6_performance p;
  perf_rig() {
    j6_reset(&e);
    j6_performance_init(&p);
  }
};

// A held (not released) engine voice, as the layer keyed it.
struct held_note {
  uint8_t note, manual, velocity;
  uint32_t tag;
  bool operator==(const held_note&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const held_note& n) {
  return os << "{note " << int(n.note) << " manual " << int(n.manual) << " velocity " << int(n.velocity) << " tag "
            << n.tag << "}";
}

// The held voices in voice order; with no voice stolen or freed this is the
// order in which the notes were started.
inline std::vector<held_note> held_notes(const j6_engine& e) {
  std::vector<held_note> out;
  for (const j6_voice& v : e.voice)
    if (v.active && !v.released) out.push_back({v.note, v.manual, v.velocity, v.tag});
  return out;
}

template <class T>
bool same_bytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Offset of the first differing byte, sizeof(T) when none: names a fault.
template <class T>
size_t first_diff(const T& a, const T& b) {
  const auto* x = reinterpret_cast<const uint8_t*>(&a);
  const auto* y = reinterpret_cast<const uint8_t*>(&b);
  for (size_t i = 0; i < sizeof a; ++i)
    if (x[i] != y[i]) return i;
  return sizeof a;
}

inline uint32_t key_bit(int k) { return 1u << k; }
