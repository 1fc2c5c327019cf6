/*
 * Sums the sounding voices of one frame into a single organ value. For a settled chord,
 * steady_setup folds the voices' bars into one weight per wheel, steady_frame samples each listed
 * wheel once, and steady_finish updates stamps and ages after the block. Otherwise voice_frame
 * steps each voice's envelope, contact fades and click noise, using bar lists rebuilt in the frame
 * or prepared by voice_block_setup. Both ways share the engine's clock and wheel cache, so the
 * clock must advance before each frame is summed.
 */
#include "summing.h"

#include "fixed_point.h"
#include "tonewheel.h"

void drawbar_ramp_step(j6_engine* e) {
  for (int bank = 0; bank < J6_BANKS; ++bank)
    for (int bar = 0; bar < J6_BARS; ++bar) {
      uint32_t& g = e->drawbar_gain[bank * J6_BARS + bar];
      g = ramp(g, pull_q8[e->drawbar[bank][bar]] * 256u, 5);
    }
}

// Click enters squared and both divisions round to nearest. Note 60, bar 3 gives spread 21; click
// 100 keeps it at 21 samples, click 50 (scale 25) makes it 5, and click 0 removes the delay.
uint32_t contact_delay(uint8_t click, uint8_t note, uint32_t bar) {
  const uint32_t spread = (bar * 7u + note % 5u) % 25u;
  const uint32_t scale = (static_cast<uint32_t>(click) * click + 50u) / 100u;
  return (spread * scale + 50u) / 100u;
}

// Goes by the drawbar position, not the ramped gain, so a bar pushed in to 0 drops out at once
// even while its gain still ramps.
bool bar_listed(const j6_engine* e, uint8_t manual, uint32_t bar) {
  return e->drawbar[manual][bar] != 0 && !bar_muted(e, manual, bar);
}

void bar_gains(const j6_engine* e, uint16_t* gain) {
  for (int k = 0; k < J6_BANKS * J6_BARS; ++k) gain[k] = static_cast<uint16_t>(e->drawbar_gain[k] >> 8);
}

// ---- steady-chord mode --------------------------------------------------------

bool steady_chord_eligible(const j6_engine* e) {
  if (e->steady_off != 0) return false;
  // steady_setup weighs bars with pull_q8 directly, so a gain still ramping toward its target
  // rules the mode out.
  for (int bank = 0; bank < J6_BANKS; ++bank)
    for (int bar = 0; bar < J6_BARS; ++bar)
      if (e->drawbar_gain[bank * J6_BARS + bar] != pull_q8[e->drawbar[bank][bar]] * 256u) return false;
  // Click noise lasts through age 129 and the click-free contact fade through age 12, so a voice
  // this old is past both.
  const uint16_t min_age = e->click != 0 ? 130 : 13;
  int active = 0;
  for (const j6_voice& v : e->voice) {
    if (!v.active) continue;
    if (v.released != 0 || v.level != 0x7FFF || v.age < min_age) return false;
    ++active;
  }
  return active >= 3;
}

steady_block steady_setup(j6_engine* e, uint32_t frames, weight_form form) {
  for (int w = 0; w < J6_WHEELS; ++w) {
    e->wheel_drive[w] = 0;
    e->wheel_leak[w] = 0;
  }
  int32_t table[J6_BANKS][J6_BARS];
  if (form == weight_form::bank_table) {
    for (int bank = 0; bank < J6_BANKS; ++bank)
      for (int bar = 0; bar < J6_BARS; ++bar) table[bank][bar] = pull_q8[e->drawbar[bank][bar]];
    if (e->percussion_on != 0) table[0][8] = 0;
  }
  for (const j6_voice& v : e->voice) {
    if (!v.active) continue;
    for (uint32_t b = 0; b < J6_BARS; ++b) {
      int32_t g;
      if (form == weight_form::bank_table) {
        g = table[v.manual][b];
      } else {
        g = bar_muted(e, v.manual, b) ? 0 : pull_q8[e->drawbar[v.manual][b]];
      }
      // Voices that share a wheel add up here: two fully drawn bars on one wheel give a drive of
      // 512 for a single sample.
      if (g != 0) e->wheel_drive[v.wheel[b]] += g;
    }
    if (e->leakage != 0) e->wheel_leak[v.leak_wheel] += 1;
  }
  uint8_t n = 0;
  for (uint8_t w = 0; w < J6_WHEELS; ++w)
    if (e->wheel_drive[w] != 0 || e->wheel_leak[w] != 0) e->wheel_list[n++] = w;
  e->wheel_list_count = n;

  steady_block s{false, false};
  // Summed in 64 bits, so a clock that would wrap within the block leaves direct false and
  // steady_frame goes through the wheel cache.
  if (frames != 0 && static_cast<uint64_t>(e->clock) + frames <= 0xFFFFFFFFull) {
    // Direct frames add just one increment each, so the listed phases must start at the current
    // clock.
    for (uint8_t i = 0; i < n; ++i) wheel_sync(e, e->wheel_list[i]);
    s.direct = true;
    // With the percussion sounding it samples wheels through the cache,
    // so the stamps must stay current frame by frame.
    s.deferred = e->percussion_on == 0 || e->percussion_env == 0;
  }
  return s;
}

int32_t steady_frame(j6_engine* e, const steady_block* s) {
  int64_t t = 0;
  int32_t leak = 0;
  for (uint8_t i = 0; i < e->wheel_list_count; ++i) {
    const uint8_t c = e->wheel_list[i];
    int32_t r;
    if (s->direct) {
      e->wheel_phase[c] += e->wheel_inc[c];
      r = wheel_sample(e, c);
      e->wheel_value[c] = r;
      if (!s->deferred) e->wheel_synced[c] = e->wheel_stamp[c] = e->clock;
    } else {
      r = shared_wheel_sample(e, c);
    }
    t += static_cast<int64_t>(r) * e->wheel_drive[c];
    leak += r * e->wheel_leak[c];
  }
  // Dividing after the sum truncates once for the whole chord; one fully drawn bar (256) passes
  // 1/16 of its wheel sample.
  int32_t total = static_cast<int32_t>(t / 4096);
  if (e->leakage != 0) total += e->leakage * leak / 2700;
  return total;
}

void steady_finish(j6_engine* e, const steady_block* s, uint32_t frames) {
  if (s->deferred)
    for (uint8_t i = 0; i < e->wheel_list_count; ++i) {
      const uint8_t c = e->wheel_list[i];
      e->wheel_synced[c] = e->wheel_stamp[c] = e->clock;
    }
  for (j6_voice& v : e->voice) {
    if (!v.active) continue;
    const uint32_t age = v.age + frames;
    // Saturates, since a wrapped age would fall back into the click and contact windows.
    v.age = static_cast<uint16_t>(age < 0xFFFFu ? age : 0xFFFFu);
  }
}

// ---- per-voice mode -----------------------------------------------------------

namespace {

uint32_t lcg_step(uint32_t x) { return x * 1664525u + 1013904223u; }

int32_t click_noise(uint32_t seed) { return static_cast<int32_t>(seed >> 16) - 32768; }

// Contact bounce: each drawbar contact closes `delay` samples late and fades
// in over 12 samples.  Returns the wheel sample as scaled for this age.
int32_t contact_scale(const j6_engine* e, const j6_voice& v, uint32_t delay, int32_t w) {
  // With click on, a bar with delay 21 is silent through age 21, at half level at age 27 and full
  // from age 33. Without click, bars fade in from age 1 with no delay.
  int32_t a;
  if (e->click != 0 && v.age <= 37)
    a = static_cast<int32_t>(v.age) - static_cast<int32_t>(delay);
  else if (e->click == 0 && v.age <= 12)
    a = v.age;
  else
    return w;
  if (a <= 0) return 0;
  if (a <= 11) return w * a / 12;
  return w;
}

int32_t wheel_for_voice(j6_engine* e, uint8_t w, bool shared) {
  return shared ? e->wheel_value[w] : shared_wheel_sample(e, w);
}

}  // namespace

void bar_list_build(const j6_engine* e, const j6_voice& v, bar_list* list) {
  list->count = 0;
  for (uint32_t b = 0; b < J6_BARS; ++b) {
    if (!bar_listed(e, v.manual, b)) continue;
    list->bar[list->count] = static_cast<uint8_t>(b);
    list->delay[list->count] = static_cast<uint8_t>(contact_delay(e->click, v.note, b));
    ++list->count;
  }
}

bool voice_frame(j6_engine* e, j6_voice& v, const bar_list& list, const uint16_t* gain, bool shared,
                 int32_t* total) {
  if (v.released) {
    // From a full level of 32767 a released voice sounds for 127 more frames, reaching 255; the
    // next frame ends it without adding anything.
    if (v.level <= 256) {
      v.active = 0;
      return false;
    }
    v.level = static_cast<uint16_t>(v.level - 256);
  } else {
    v.level = v.level < 0x7C00 ? static_cast<uint16_t>(v.level + 1024) : 0x7FFF;
  }

  int32_t u = 0;
  for (uint8_t i = 0; i < list.count; ++i) {
    const uint8_t b = list.bar[i];
    const int32_t w = contact_scale(e, v, list.delay[i], wheel_for_voice(e, v.wheel[b], shared));
    u += w * gain[v.manual * J6_BARS + b];
  }
  u /= 4096;

  if (e->click != 0) {
    if (v.age <= 129) {
      v.click_seed = lcg_step(v.click_seed);
      // The noise fades linearly with age. Even at click 255 and age 0 the product is about 1.09e9
      // and fits in 32 bits.
      u += (130 - v.age) * e->click * click_noise(v.click_seed) / 105000;
    }
    if (v.released && v.release_age <= 74) {
      const int32_t old = v.release_age;
      v.release_age = static_cast<uint16_t>(v.release_age + 1);
      v.click_seed = lcg_step(v.click_seed);
      u += e->click * click_noise(v.click_seed) * (75 - old) / 280000;
    }
  }
  if (e->leakage != 0) u += wheel_for_voice(e, v.leak_wheel, shared) * e->leakage / 2700;
  if (v.age != 0xFFFF) v.age = static_cast<uint16_t>(v.age + 1);

  *total += static_cast<int32_t>((static_cast<int64_t>(u) * v.level) >> 15);
  return true;
}

bool voice_sum_frame_plain(j6_engine* e, int32_t* total) {
  uint16_t gain[J6_BANKS * J6_BARS];
  bar_gains(e, gain);
  bool sounded = false;
  for (j6_voice& v : e->voice) {
    if (!v.active) continue;
    bar_list list;
    bar_list_build(e, v, &list);
    if (voice_frame(e, v, list, gain, false, total)) sounded = true;
  }
  return sounded;
}

// ---- per-block voice lists and shared-wheel mode ------------------------------------

void voice_block_setup(const j6_engine* e, voice_block* b, uint32_t frames) {
  b->count = 0;
  for (uint8_t i = 0; i < J6_VOICES; ++i) {
    if (!e->voice[i].active) continue;
    bar_list_build(e, e->voice[i], &b->bars[b->count]);
    b->index[b->count++] = i;
  }
  bar_gains(e, b->gain);

  // Evaluating every wheel once per frame is exact only when no listed
  // voice can end inside the block (an ended voice samples nothing).
  b->shared = false;
  b->wheel_count = 0;
  if (b->count < 3 || frames > 4096) return;
  for (uint8_t i = 0; i < b->count; ++i) {
    const j6_voice& v = e->voice[b->index[i]];
    // Release takes 256 per frame, so over 64 frames a level of 16384 or less would end. Returning
    // here leaves shared false, and samples are then taken on demand.
    if (v.released && v.level <= frames * 256u) return;
  }
  bool seen[J6_WHEELS] = {};
  uint32_t uses = 0;
  auto add = [&](uint8_t w) {
    if (!seen[w]) {
      seen[w] = true;
      b->wheel[b->wheel_count++] = w;
    }
  };
  for (uint8_t i = 0; i < b->count; ++i) {
    const j6_voice& v = e->voice[b->index[i]];
    const bar_list& list = b->bars[i];
    for (uint8_t k = 0; k < list.count; ++k) add(v.wheel[list.bar[k]]);
    uses += list.count;
    if (e->leakage != 0) {
      add(v.leak_wheel);
      uses += 1;
    }
  }
  // Sharing needs at least eight repeated lookups: 27 uses over 19 wheels qualify, over 20 wheels
  // they do not.
  b->shared = uses >= b->wheel_count + 8u;
}

bool voice_sum_frame_listed(j6_engine* e, const voice_block* b, int32_t* total) {
  // Must run before the voices, which in shared mode read wheel_value without checking its stamp.
  if (b->shared)
    for (uint8_t i = 0; i < b->wheel_count; ++i) shared_wheel_sample(e, b->wheel[i]);
  bool sounded = false;
  for (uint8_t i = 0; i < b->count; ++i) {
    j6_voice& v = e->voice[b->index[i]];
    // A listed voice may have ended earlier in the block, so its flag is tested again.
    if (v.active && voice_frame(e, v, b->bars[i], b->gain, b->shared, total)) sounded = true;
  }
  return sounded;
}
