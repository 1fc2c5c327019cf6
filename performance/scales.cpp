// The scale table, scale membership, quantizing and the scale-only filters.
#include <array>

#include "perf_internal.h"

namespace {

// Each scale as the pitch classes above its root.  A row shorter than
// twelve is padded with 0, which every scale holds anyway, so padding
// never adds a pitch class.
constexpr uint8_t scale_pitch_classes[J6_SCALES][12] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
    {0, 2, 4, 5, 7, 9, 11},
    {0, 2, 3, 5, 7, 8, 10},
    {0, 2, 4, 6, 7, 9, 11},
    {0, 2, 3, 5, 7, 9, 10},
    {0, 1, 3, 5, 7, 8, 10},
    {0, 2, 4, 5, 7, 9, 10},
    {0, 1, 3, 5, 6, 8, 10},
    {0, 2, 3, 5, 7, 8, 11},
    {0, 2, 3, 5, 7, 9, 11},
    {0, 2, 4, 5, 7, 8, 11},
    {0, 1, 4, 5, 7, 8, 11},
    {0, 1, 4, 5, 7, 8, 10},
    {0, 2, 4, 6, 7, 9, 10},
    {0, 1, 3, 4, 6, 8, 10},
    {0, 2, 3, 5, 6, 8, 10},
    {0, 1, 3, 5, 7, 9, 10},
    {0, 2, 4, 6, 8, 9, 11},
    {0, 2, 4, 5, 7, 8, 10},
    {0, 2, 4, 5, 6, 8, 10},
    {0, 2, 4, 7, 9},
    {0, 3, 5, 7, 10},
    {0, 2, 3, 4, 7, 9},
    {0, 3, 5, 6, 7, 10},
    {0, 2, 4, 6, 8, 10},
    {0, 1, 3, 4, 6, 7, 9, 10},
    {0, 2, 3, 5, 6, 8, 9, 11},
    {0, 3, 4, 7, 8, 11},
    {0, 2, 4, 5, 7, 9, 10, 11},
    {0, 2, 4, 5, 7, 8, 9, 11},
    {0, 2, 3, 4, 5, 7, 9, 10},
    {0, 2, 3, 5, 7, 8, 10, 11},
    {0, 2, 3, 6, 7, 8, 11},
    {0, 1, 3, 5, 7, 8, 11},
    {0, 1, 3, 5, 7, 9, 11},
    {0, 1, 4, 5, 6, 8, 11},
    {0, 2, 3, 6, 7, 9, 10},
    {0, 1, 4, 6, 8, 10, 11},
    {0, 2, 3, 7, 8},
    {0, 1, 5, 7, 10},
    {0, 1, 5, 6, 10},
    {0, 2, 5, 7, 9},
    {0, 2, 5, 7, 10},
    {0, 1, 3, 7, 8},
    {0, 2, 4, 6, 9, 10},
    {0, 2, 3, 4, 5, 6, 7, 10},
    {0, 1, 3, 4, 5, 6, 8, 10},
    {0, 3, 4, 6, 7, 9, 11},
};

constexpr std::array<uint16_t, J6_SCALES> masks_from_pitch_classes() {
  std::array<uint16_t, J6_SCALES> masks{};
  for (int s = 0; s < J6_SCALES; ++s)
    for (uint8_t p : scale_pitch_classes[s]) masks[s] = static_cast<uint16_t>(masks[s] | (1u << p));
  return masks;
}

}  // namespace

// Declared extern in the header, so this constant has external linkage.
constexpr std::array<uint16_t, J6_SCALES> scale_masks = masks_from_pitch_classes();

bool in_scale(const j6_performance* perf, int n) {
  const int p = (n + 12 - perf->root % 12) % 12;
  return (scale_masks[perf->scale % J6_SCALES] >> p) & 1u;
}

int j6_note_allowed(const j6_performance* perf, uint8_t note) { return in_scale(perf, note); }

int j6_guide_key_allowed(const j6_performance* perf, uint8_t key) {
  if (key >= J6_KEYS) return 0;
  return in_scale(perf, key + 53);
}

uint8_t j6_quantize_note(const j6_performance* perf, uint8_t note) {
  if (!perf->quantize || in_scale(perf, note)) return note;
  for (int d = 1; d <= 11; ++d) {
    if (note >= d && in_scale(perf, note - d)) return static_cast<uint8_t>(note - d);
    if (note + d <= 127 && in_scale(perf, note + d)) return static_cast<uint8_t>(note + d);
  }
  return note;
}
