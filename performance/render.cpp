// Rendering through the layer: the block is split at every waiting tone's
// due frame, so a strummed tone starts on its exact frame whatever the
// caller's block size.
#include "perf_internal.h"

namespace {

// Starts the waiting tones that are due; returns the frames until the next
// one (at most `limit`) and leaves in strum_mask only the keys still waiting.
uint32_t start_due_tones(j6_performance* perf, j6_engine* engine, uint32_t limit) {
  uint32_t chunk = limit;
  uint32_t waiting = 0;
  for (int k = 0; k < J6_KEYS; ++k) {
    if (!((perf->strum_mask >> k) & 1u)) continue;
    j6_key_slot& slot = perf->keys[k];
    for (int i = 0; i < slot.count; ++i) {
      if (!slot.pending[i]) continue;
      // signed difference: correct across the wrap of `now`
      const int32_t d = static_cast<int32_t>(slot.due[i] - perf->now);
      if (d > 0) {
        if (static_cast<uint32_t>(d) < chunk) chunk = static_cast<uint32_t>(d);
        waiting |= 1u << k;
      } else {
        j6_note_on_tagged(engine, slot.note[i], slot.manual[i], J6_PERF_VELOCITY, k + 1u);
        slot.pending[i] = 0;
      }
    }
  }
  perf->strum_mask = waiting;
  return chunk == 0 ? 1 : chunk;
}

}  // namespace

void j6_performance_render(j6_performance* perf, j6_engine* engine, int16_t* out, uint32_t frames) {
  // Like the engine, a render without a buffer does nothing, so `now`
  // stays in step with the frames the engine has really rendered.
  if (!perf || !engine || !out) return;
  if (perf->strum_mask == 0) {
    j6_render_stereo(engine, out, frames);
    perf->now += frames;
    return;
  }
  for (uint32_t pos = 0; pos < frames;) {
    const uint32_t chunk = start_due_tones(perf, engine, frames - pos);
    j6_render_stereo(engine, out + 2 * static_cast<size_t>(pos), chunk);
    pos += chunk;
    perf->now += chunk;
  }
}
