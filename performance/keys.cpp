// Key masks into engine notes: releases, chord presses, chords and the octave shift.
#include "perf_internal.h"

namespace {

struct chord_context {
  int chord;        // -1: single notes
  bool strum;       // the chord zone has an attack
  uint32_t spread;  // strum spread in frames
};

chord_context chord_for_new_presses(const j6_performance* perf) {
  const int h = j6_active_chord_key(perf);
  if (h < 0) return {-1, false, 0};
  const uint32_t a = perf->zones[zone_for_key(perf, static_cast<uint8_t>(h))].attack;
  // a = 100 spreads a chord over 2866 frames, about 65 ms.  Even an attack
  // of 255 written into the record keeps a * a * 2866 below 2^28.
  return {perf->chord_of_key[h] % J6_CHORDS, a != 0, a * a * 2866u / 10000u};
}

void append(j6_key_slot* slot, int note, uint8_t manual, uint32_t now) {
  const int i = slot->count++;
  slot->note[i] = static_cast<uint8_t>(note);
  slot->manual[i] = manual;
  slot->pending[i] = 0;
  slot->due[i] = now;
}

void play_key(j6_performance* perf, j6_engine* engine, uint8_t k, const chord_context& ctx) {
  const int z = zone_for_key(perf, k);
  if (z < 0) return;
  const j6_zone& zone = perf->zones[z];
  if (zone.role == J6_ROLE_CHORD || zone.manual > 2) return;

  empty_slot(perf, k);
  j6_key_slot* slot = &perf->keys[k];
  const uint8_t q = j6_quantize_note(perf, mapped_note(perf, k, zone));
  if (ctx.chord < 0) {
    append(slot, q, zone.manual, perf->now);
  } else {
    // chord tones are not quantized; tones above the keyboard are dropped
    for (int8_t interval : chord_intervals[ctx.chord])
      if (interval >= 0 && q + interval <= 127) append(slot, q + interval, zone.manual, perf->now);
  }

  if (ctx.strum && slot->count >= 2) {
    strum_slot(perf, engine, k, ctx.spread);
    return;
  }
  for (int i = 0; i < slot->count; ++i)
    j6_note_on_tagged(engine, slot->note[i], slot->manual[i], J6_PERF_VELOCITY, k + 1u);
}

}  // namespace

void j6_performance_keys(j6_performance* perf, j6_engine* engine, uint32_t mask) {
  if (!perf || !engine) return;
  mask &= J6_KEY_MASK;
  const uint32_t released = perf->held_mask & ~mask;
  const uint32_t pressed = mask & ~perf->held_mask;

  for (int k = 0; k < J6_KEYS; ++k)
    if ((released >> k) & 1u) release_key(perf, engine, k);
  perf->held_mask = mask;

  for (int k = 0; k < J6_KEYS; ++k)
    if (((pressed >> k) & 1u) && in_chord_zone(perf, static_cast<uint8_t>(k)))
      perf->press_order[k] = ++perf->press_counter;

  // Chord keys pressed in this same call already count.
  const chord_context ctx = chord_for_new_presses(perf);
  for (int k = 0; k < J6_KEYS; ++k)
    if ((pressed >> k) & 1u) play_key(perf, engine, static_cast<uint8_t>(k), ctx);
}

int j6_shift_octave(j6_performance* perf, j6_engine* engine, int8_t delta, uint32_t mask) {
  if (!perf || !engine || delta == 0) return 0;
  int next = perf->octave + delta;
  next = next < 0 ? 0 : next > 8 ? 8 : next;
  if (next == perf->octave) return 0;
  j6_release_all(perf, engine);
  perf->octave = static_cast<uint8_t>(next);
  // With nothing held after the release every key of mask sounds again.
  j6_performance_keys(perf, engine, mask);
  return 1;
}
