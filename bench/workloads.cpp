#include "workloads.h"

#include <cstring>

namespace {

// A held chord is measured once its drawbar ramps have settled, the
// percussion has decayed (about 19000 frames) and steady-chord summing can
// be taken; the idle engine once its 16384-frame clearing walk is done.
constexpr uint32_t kSteadyWarm = 24576;
constexpr uint32_t kIdleWarm = 16384;
constexpr uint32_t kSteadyFrames = 32768;
// burstbench's burst: four blocks of 256 right after keying.
constexpr uint32_t kBurstFrames = 1024;
constexpr uint32_t kBlock = 256;

void all_drawbars(j6_engine* e, uint8_t position) {
  for (uint8_t bank = 0; bank < J6_BANKS; ++bank)
    for (uint8_t bar = 0; bar < J6_BARS; ++bar) j6_drawbar(e, bank, bar, position);
}

// Every effect of the full chain on, at burstbench's amounts.
void all_effects(j6_engine* e, uint8_t rock) {
  e->safe = 0;
  e->rock = rock;
  e->rock_mix = rock ? 32767 : 0;
  e->percussion_on = 1;
  e->rotor_mix = 60;
  e->click = 75;
  e->leakage = 46;
  e->vibrato_mode = 4;
  e->vibrato_depth = 42;
  e->delay_mix = 37;
  e->reverb_type = 2;
  e->reverb_mix = 35;
}

// densebench's keys: note 48 + 2i on manual i mod 3; burstbench's start at 46.
void key_chord(j6_engine* e, uint8_t first_note, uint8_t notes) {
  for (uint8_t i = 0; i < notes; ++i)
    j6_note_on_tagged(e, static_cast<uint8_t>(first_note + 2 * i), static_cast<uint8_t>(i % 3), 100, i + 1u);
}

}  // namespace

void setup_workload(j6_engine* e, const render_workload& w) {
  j6_reset(e);
  switch (w.sound) {
    case workload_sound::full_chord:
      all_effects(e, 0);
      all_drawbars(e, 8);
      key_chord(e, 48, w.notes);
      break;
    case workload_sound::dense_chord:
      e->leakage = 20;
      e->safe = 1;
      e->click = 0;
      e->percussion_on = 0;
      e->vibrato_mode = 0;
      e->vibrato_depth = 0;
      e->rotor_on = 0;
      e->delay_mix = 0;
      e->reverb_type = 0;
      e->reverb_mix = 0;
      e->rotor_mix = 0;
      e->rock = 0;
      e->osc_mode = 0;
      all_drawbars(e, 8);
      key_chord(e, 48, w.notes);
      break;
    case workload_sound::effects_b3:
    case workload_sound::effects_rock:
      all_effects(e, w.sound == workload_sound::effects_rock ? 1 : 0);
      for (uint8_t bank = 0; bank < J6_BANKS; ++bank)
        for (uint8_t bar = 0; bar < J6_BARS; ++bar) j6_drawbar(e, bank, bar, (bank + bar) % 3 != 0 ? 8 : 0);
      key_chord(e, 46, w.notes);
      break;
    case workload_sound::idle:
      break;
  }
}

const render_workload kMainWorkload[kMainWorkloads] = {
    {"chord", workload_sound::full_chord, 12, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"dense", workload_sound::dense_chord, 12, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"burst", workload_sound::effects_rock, 12, true, 0, kBurstFrames, kBlock},
    {"idle", workload_sound::idle, 0, false, kIdleWarm, kSteadyFrames, kBlock},
};

const render_workload kGridWorkload[kGridWorkloads] = {
    {"3-B3-steady", workload_sound::effects_b3, 3, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"3-B3-burst", workload_sound::effects_b3, 3, true, 0, kBurstFrames, kBlock},
    {"3-ROCK-steady", workload_sound::effects_rock, 3, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"3-ROCK-burst", workload_sound::effects_rock, 3, true, 0, kBurstFrames, kBlock},
    {"6-B3-steady", workload_sound::effects_b3, 6, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"6-B3-burst", workload_sound::effects_b3, 6, true, 0, kBurstFrames, kBlock},
    {"6-ROCK-steady", workload_sound::effects_rock, 6, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"6-ROCK-burst", workload_sound::effects_rock, 6, true, 0, kBurstFrames, kBlock},
    {"9-B3-steady", workload_sound::effects_b3, 9, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"9-B3-burst", workload_sound::effects_b3, 9, true, 0, kBurstFrames, kBlock},
    {"9-ROCK-steady", workload_sound::effects_rock, 9, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"9-ROCK-burst", workload_sound::effects_rock, 9, true, 0, kBurstFrames, kBlock},
    {"12-B3-steady", workload_sound::effects_b3, 12, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"12-B3-burst", workload_sound::effects_b3, 12, true, 0, kBurstFrames, kBlock},
    {"12-ROCK-steady", workload_sound::effects_rock, 12, false, kSteadyWarm, kSteadyFrames, kBlock},
    {"12-ROCK-burst", workload_sound::effects_rock, 12, true, 0, kBurstFrames, kBlock},
};

const render_workload* find_workload(const char* name) {
  for (const render_workload& w : kMainWorkload)
    if (std::strcmp(w.name, name) == 0) return &w;
  for (const render_workload& w : kGridWorkload)
    if (std::strcmp(w.name, name) == 0) return &w;
  return nullptr;
}
