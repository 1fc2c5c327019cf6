// rockperc: the single-trigger percussion rules, then the SAFE ROCK voicing's
// answer to gain, drive and cabinet, six engine records side by side.
#include "host_checks.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "j6_engine.h"

static j6_engine one, two, lower, rock_clean, rock_driven, organ;
static int16_t oa[256], ob[256], oc[256], od[256];

static void prep(j6_engine* e) {
  j6_reset(e);
  e->safe = 1;
  e->rotor_on = 0;
  e->rotor_mix = 0;
  e->leakage = 0;
  e->vibrato_mode = 0;
  e->delay_mix = 0;
  e->reverb_type = 0;
  e->reverb_mix = 0;
  e->percussion_on = 1;
  e->percussion_harmonic = 3;
  e->drive = 0;
  e->click = 0;
  for (uint8_t bank = 0; bank < 3; ++bank)
    for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(e, bank, bar, 0);
}

static uint64_t difference(const int16_t* a, const int16_t* b) {
  uint64_t sum = 0;
  for (int k = 0; k < 256; ++k) {
    const int d = a[k] - b[k];
    sum += static_cast<uint64_t>(d < 0 ? -d : d);
  }
  return sum;
}

static uint32_t peak_of(const int16_t* a) {
  uint32_t peak = 0;
  for (int k = 0; k < 256; ++k) {
    const uint32_t m = static_cast<uint32_t>(a[k] < 0 ? -a[k] : a[k]);
    if (m > peak) peak = m;
  }
  return peak;
}

static void render_three() {
  j6_render_stereo(&one, oa, 128);
  j6_render_stereo(&two, ob, 128);
  j6_render_stereo(&lower, oc, 128);
}

int main() {
  prep(&one);
  prep(&two);
  prep(&lower);
  j6_note_on_tagged(&one, 60, 0, 100, 1);
  j6_note_on_tagged(&two, 60, 0, 100, 1);
  j6_note_on_tagged(&lower, 60, 0, 100, 1);
  for (int i = 0; i < 8; ++i) {
    render_three();
    assert(!memcmp(oa,ob,sizeof(oa)) && !memcmp(oa,oc,sizeof(oa)));
  }
  const uint32_t before = two.percussion_env;
  j6_note_on_tagged(&two, 67, 0, 100, 2);
  j6_note_on_tagged(&lower, 67, 1, 100, 2);
  assert(two.percussion_env==before && two.percussion_latched==1u);
  render_three();
  assert(difference(oa,ob)>100u);
  assert(difference(oa,oc)==0u);
  assert(two.percussion_env==one.percussion_env);
  j6_note_off_tagged(&two, 1);
  assert(two.percussion_latched==1u && two.percussion_env!=0u);
  j6_note_off_tagged(&two, 2);
  assert(two.percussion_latched==0u && two.percussion_env==0u);
  std::printf("PASS: mono envelope, all held upper notes, single trigger, lower separation, release\n");

  prep(&rock_clean);
  prep(&rock_driven);
  prep(&organ);
  rock_clean.percussion_on = rock_driven.percussion_on = organ.percussion_on = 0;
  rock_clean.rock_mix = 32767;
  rock_clean.drive = 0;
  rock_clean.rock = 1;
  rock_clean.gain = 45;
  rock_clean.cabinet = 0;
  rock_driven.rock_mix = 32767;
  rock_driven.drive = 85;
  rock_driven.rock = 1;
  rock_driven.gain = 78;
  rock_driven.tone = 65;
  rock_driven.cabinet = 80;
  organ.rock = 0;
  organ.rock_mix = 0;
  organ.drive = 0;
  for (j6_engine* e : {&rock_clean, &rock_driven, &organ}) {
    for (uint8_t bar = 0; bar < 9; ++bar) j6_drawbar(e, 0, bar, bar <= 3 ? 8 : 0);
    j6_note_on(e, 60, 0, 100);
  }
  uint32_t peak = 0;
  uint64_t delta_rock = 0;
  uint64_t delta_b3 = 0;
  for (int i = 0; i < 96; ++i) {
    j6_render_stereo(&rock_clean, oa, 128);
    j6_render_stereo(&rock_driven, ob, 128);
    j6_render_stereo(&organ, od, 128);
    if (i > 4) {
      delta_rock += difference(oa, ob);
      delta_b3 += difference(ob, od);
    }
    const uint32_t p = peak_of(ob);
    if (p > peak) peak = p;
  }
  assert(delta_rock>50000u && delta_b3>50000u);
  assert(peak<30000u);
  std::printf("PASS: safe ROCK responds to GAIN/DRIVE/CABINET, distinct from B3, peak=%u\n", peak);
  return 0;
}
