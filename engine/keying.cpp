// Keying: voice choice and stealing, tagged notes, drawbars and panic.
#include "j6_engine.h"
#include "tonewheel.h"

namespace {

// Free voice first; else the quietest released one (lowest index on a
// tie); else the oldest held one (highest index on a tie).
int choose_voice(const j6_engine* e) {
  for (int i = 0; i < J6_VOICES; ++i)
    if (!e->voice[i].active) return i;
  int best = -1;
  for (int i = 0; i < J6_VOICES; ++i)
    if (e->voice[i].released && (best < 0 || e->voice[i].level < e->voice[best].level)) best = i;
  if (best >= 0) return best;
  best = 0;
  for (int i = 1; i < J6_VOICES; ++i)
    if (e->voice[i].age >= e->voice[best].age) best = i;
  return best;
}

void release_voice(j6_engine* e, j6_voice* v) {
  v->released = 1;
  v->release_age = 0;
  if (v->manual == 0 && e->held_upper > 0) e->held_upper--;
  // The percussion stops when no upper key is counted as held any more,
  // whichever manual's key was just released.
  if (e->held_upper == 0) {
    e->percussion_latched = 0;
    e->percussion_env = 0;
  }
}

}  // namespace

void j6_note_on_tagged(j6_engine* e, uint8_t note, uint8_t manual, uint8_t velocity, uint32_t tag) {
  if (manual > 2 || velocity == 0 || note > 127) return;
  j6_voice* v = &e->voice[choose_voice(e)];
  if (v->active && !v->released && v->manual == 0 && e->held_upper > 0) e->held_upper--;

  v->velocity = velocity;
  v->tag = tag;
  v->note = note;
  v->manual = manual;
  v->active = 1;
  v->released = 0;
  v->level = 0;
  v->age = 0;
  v->release_age = 0;
  v->click_seed = note * 747796405u - tag * 1403630843u - 1831433054u;
  for (uint8_t b = 0; b < J6_BARS; ++b) v->wheel[b] = wheel_for_bar(note, b);
  // the 8' wheel an octave up; the top wheels wrap to the bottom twelve
  v->leak_wheel = static_cast<uint8_t>(v->wheel[2] <= 78 ? v->wheel[2] + 12 : v->wheel[2] - 79);

  if (manual != 0) return;
  if (e->held_upper == 0 && e->percussion_latched == 0 && e->percussion_on != 0) {
    int n = note + (e->percussion_harmonic == 2 ? 12 : 19);
    if (n <= 23) n += 12;
    while (n > 114) n -= 12;
    e->percussion_wheel = static_cast<uint8_t>(n - 24);
    e->percussion_latched = 1;
    e->percussion_env = 0x7FFF;
  }
  if (e->held_upper < 255) e->held_upper++;
}

void j6_note_on(j6_engine* e, uint8_t note, uint8_t manual, uint8_t velocity) {
  j6_note_on_tagged(e, note, manual, velocity, 0);
}

void j6_note_off(j6_engine* e, uint8_t note, uint8_t manual) {
  for (j6_voice& v : e->voice)
    if (v.active && !v.released && v.tag == 0 && v.note == note && v.manual == manual) release_voice(e, &v);
}

void j6_note_off_tagged(j6_engine* e, uint32_t tag) {
  if (tag == 0) return;
  for (j6_voice& v : e->voice)
    if (v.active && !v.released && v.tag == tag) release_voice(e, &v);
}

void j6_drawbar(j6_engine* e, uint8_t bank, uint8_t bar, uint8_t position) {
  if (bank > 2 || bar > 8) return;
  e->drawbar[bank][bar] = position > 8 ? 8 : position;
}

void j6_panic(j6_engine* e) {
  for (j6_voice& v : e->voice) v.active = 0;
  e->percussion_env = 0;
  e->held_upper = 0;
  e->percussion_latched = 0;
  e->out_fade = 0;
  j6_clear_fx_tail(e);
  e->input_guard_gain = 0x7FFF;
  e->output_guard_gain = 0x7FFF;
  e->input_guard_peak = 0;
}
