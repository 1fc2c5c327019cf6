// The plugin's state as hosts use it: the whole sound (the 124-byte project
// record, the SAFE voicing, the master level, the timing) saved, restored
// and applied; an empty state as the power-on sound; every control through
// lilv's own save and restore, against an instance set up by that control;
// and saves taken from another thread while run() goes on.
#include "plugin_lilv_host.h"

namespace {

j6_project record_of(const saved_state& s) {
  j6_project p{};
  const state_value v = s.get("project");
  EXPECT_EQ(v.bytes.size(), sizeof(p)) << "no project record in the state";
  if (v.bytes.size() == sizeof(p)) std::memcpy(&p, v.bytes.data(), sizeof(p));
  return p;
}

int32_t int_of(const saved_state& s, const char* name) {
  const state_value v = s.get(name);
  EXPECT_EQ(v.type, the_host().map.map(the_host().map.handle, LV2_ATOM__Int)) << name;
  int32_t x = -1;
  if (v.bytes.size() == sizeof(x)) std::memcpy(&x, v.bytes.data(), sizeof(x));
  return x;
}

void set(instance& in, const char* symbol, float value) {
  const int i = port_index(symbol);
  ASSERT_GE(i, 4) << "no control " << symbol;
  in.controls[i] = value;
}

const score_midi& notes() {
  static score_midi s;
  static bool loaded = false;
  if (!loaded) {
    std::string why;
    EXPECT_TRUE(score_to_midi(J6_PLUGIN_SCORE, &s, &why)) << why;
    loaded = true;
  }
  return s;
}

// The first 20000 frames of the score's MIDI (its control moves left out,
// so that only the sound under test differs), in cycles of 64.
uint64_t render_notes(instance& in) {
  std::vector<timed_midi> events;
  for (const timed_midi& m : notes().events)
    if (m.frame < 20000) events.push_back(m);
  const plugin_run r = play(in, events, 20000, 64);
  EXPECT_EQ(r.allocations, 0u);
  return pcm_hash(r.pcm);
}

// The power-on sound as the state holds it.
j6_project power_on_record() {
  static j6_engine e;
  static j6_performance perf;
  j6_reset(&e);
  j6_performance_init(&perf);
  j6_project p;
  j6_project_capture(&p, &perf, &e);
  return p;
}

TEST(PluginState, HoldsTheRecordAndWhatTheRecordLacks) {
  instance a(44100, 64);
  play(a, notes().events, 44100, 64);
  // Controls moved after the score's MIDI: the last to move wins.
  set(a, "upper_4", 5);
  set(a, "drive", 71);
  set(a, "vibrato_mode", 4.4f);  // rounded to C1
  set(a, "safe", 1);
  set(a, "master", 0.3f);
  a.run(64, {});
  a.run(64, {});
  const saved_state saved = save_state(a);
  const j6_project p = record_of(saved);
  EXPECT_EQ(j6_project_valid(&p), 1);
  EXPECT_EQ(p.drawbar[3], 5);
  EXPECT_EQ(p.drive, 71);
  EXPECT_EQ(p.vibrato_mode, 4);
  EXPECT_NE(saved.get("project").flags & LV2_STATE_IS_POD, 0u);
  EXPECT_EQ(int_of(saved, "safe"), 1);
  EXPECT_EQ(int_of(saved, "master"), 9830);  // round(0.3 * 32767)
  EXPECT_EQ(int_of(saved, "timing"), 0);

  // Restored into a fresh instance whose ports stay at their defaults:
  // the defaults do not undo the state, and it saves back the same.
  instance b(44100, 64);
  saved_state copy = saved;
  ASSERT_EQ(restore_state(b, copy), LV2_STATE_SUCCESS);
  b.run(64, {});
  const saved_state again = save_state(b);
  EXPECT_EQ(again.values.size(), saved.values.size());
  for (const auto& [key, v] : saved.values) {
    const auto it = again.values.find(key);
    ASSERT_NE(it, again.values.end()) << "key " << key << " not saved back";
    EXPECT_EQ(it->second.bytes, v.bytes) << "key " << key;
  }
}

// Every part is checked before any is applied: a record that fails
// validation, or a value of the wrong type or range, changes nothing.
TEST(PluginState, RefusesABadPartAndChangesNothing) {
  instance a(44100, 64);
  set(a, "drive", 90);
  set(a, "safe", 1);
  a.run(64, {});
  const saved_state good = save_state(a);
  const auto broken = [&](const char* name, auto&& spoil) {
    saved_state s = good;
    spoil(s.values[saved_state::urid(name)]);
    return s;
  };
  const uint32_t float_type = the_host().map.map(the_host().map.handle, LV2_ATOM__Float);
  saved_state bad[] = {
      broken("project", [](state_value& v) { v.bytes[8] ^= 1; }),
      broken("project", [](state_value& v) { v.bytes.pop_back(); }),
      broken("safe", [](state_value& v) { v.bytes[0] = 2; }),
      broken("master", [](state_value& v) { v.bytes[2] = 1; }),  // 65536 + ...
      broken("timing", [&](state_value& v) { v.type = float_type; }),
  };
  for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
    instance c(44100, 64);
    const saved_state before = save_state(c);
    EXPECT_NE(restore_state(c, bad[i]), LV2_STATE_SUCCESS) << "case " << i;
    c.run(64, {});
    const saved_state after = save_state(c);
    for (const auto& [key, v] : before.values) EXPECT_EQ(after.values.at(key).bytes, v.bytes) << "case " << i;
  }
}

// LV2 hosts reset a plugin by restoring an empty state: the power-on sound,
// every part of it, played bit for bit as a fresh instance plays it.
TEST(PluginState, AnEmptyStateRestoresThePowerOnSound) {
  instance fresh(44100, 64);
  const uint64_t want = render_notes(fresh);

  instance a(44100, 512);
  set(a, "drive", 90);
  set(a, "safe", 1);
  set(a, "master", 0.25f);
  set(a, "timing", 1);
  a.run(64, {});
  a.run(64, {{0, 3, {0xB0, 12, 0}}});  // MIDI: upper 16' to 0
  a.run(512, {});
  saved_state empty;
  ASSERT_EQ(restore_state(a, empty), LV2_STATE_SUCCESS);
  const saved_state s = save_state(a);
  const j6_project p = record_of(s), power_on = power_on_record();
  EXPECT_EQ(std::memcmp(&p, &power_on, sizeof(p)), 0);
  EXPECT_EQ(int_of(s, "safe"), 0);
  EXPECT_EQ(int_of(s, "master"), 32767);
  EXPECT_EQ(int_of(s, "timing"), 0);
  // The ports are the host's: set back to their defaults, as a host that
  // resets the plugin sets them, they play the power-on sound.
  for (size_t i = 4; i < a.controls.size(); ++i) a.controls[i] = a.defaults[i];
  EXPECT_EQ(render_notes(a), want);
}

// A host that loads the default (empty) state and then sets controls, as
// jalv does with -c, plays those controls: after an empty state the ports
// count against the power-on sound, as on a fresh instance.
TEST(PluginState, ControlsSetAfterAnEmptyStateAct) {
  instance set_up(44100, 64);
  set(set_up, "drive", 90);
  set(set_up, "upper_16", 0);
  const uint64_t want = render_notes(set_up);

  instance a(44100, 64);
  a.run(64, {{0, 3, {0xB0, 12, 127}}});  // MIDI moves something first
  saved_state empty;
  ASSERT_EQ(restore_state(a, empty), LV2_STATE_SUCCESS);
  set(a, "drive", 90);
  set(a, "upper_16", 0);
  EXPECT_EQ(render_notes(a), want);
}

// MIDI moved a drawbar and the drive, the ports never moved: the state
// holds the sound that was heard, and a host that restores the ports along
// with it (at their old values) does not undo it.
TEST(PluginState, HoldsWhatMidiSetNotWhatThePortsSay) {
  instance a(44100, 64);
  a.run(64, {{0, 3, {0xB0, 14, 0}}, {1, 3, {0xB0, 70, 127}}});  // upper 8' to 0, drive to 100
  a.run(64, {});
  saved_state saved = save_state(a);
  const j6_project p = record_of(saved);
  EXPECT_EQ(p.drawbar[2], 0);
  EXPECT_EQ(p.drive, 100);

  instance b(44100, 64), set_up(44100, 64);
  ASSERT_EQ(restore_state(b, saved), LV2_STATE_SUCCESS);
  b.controls = a.controls;  // the ports as saved: upper 8' still at 8
  set(set_up, "upper_8", 0);
  set(set_up, "drive", 100);
  EXPECT_EQ(render_notes(b), render_notes(set_up));
}

// A MIDI controller and a control port that set the same field: the last
// to act wins.  A port acts when its value changes, a MIDI message when it
// arrives; a port that keeps its value does not take the field back.  The
// state shows the sound after each step.
TEST(PluginState, TheLastToActWinsBetweenMidiAndAPort) {
  instance a(44100, 64);
  const auto drive = [&] { return record_of(save_state(a)).drive; };
  set(a, "drive", 20);
  a.run(64, {});
  EXPECT_EQ(drive(), 20) << "the port moved";
  a.run(64, {{5, 3, {0xB0, 70, 127}}});
  a.run(64, {});
  EXPECT_EQ(drive(), 100) << "MIDI arrived after the port";
  a.run(64, {});
  EXPECT_EQ(drive(), 100) << "the port, still at 20, did not move";
  set(a, "drive", 30);
  a.run(64, {});
  EXPECT_EQ(drive(), 30) << "the port moved after MIDI";
  // Both in one cycle: the port acts at the cycle's start, MIDI at its frame.
  set(a, "drive", 40);
  a.run(64, {{0, 3, {0xB0, 70, 0}}});
  a.run(64, {});
  EXPECT_EQ(drive(), 0) << "MIDI in the cycle the port moved";
}

// Each control in turn, the host's way: set on one instance, saved by
// lilv with the port values, restored by lilv into a fresh instance (ports
// included); the next render equals an instance set up by that control.
struct control_case {
  const char* symbol;
  float value;
};
void PrintTo(const control_case& c, std::ostream* os) { *os << c.symbol << "=" << c.value; }

std::vector<control_case> every_control() {
  std::vector<control_case> cases;
  const LilvPlugin* p = the_host().plugin;
  if (p == nullptr) return cases;
  const uint32_t n = lilv_plugin_get_num_ports(p);
  std::vector<float> mins(n), maxs(n), defs(n);
  lilv_plugin_get_port_ranges_float(p, mins.data(), maxs.data(), defs.data());
  for (uint32_t i = 4; i < n; ++i) {
    static std::vector<std::string> symbols;
    symbols.reserve(256);
    symbols.push_back(lilv_node_as_string(lilv_port_get_symbol(p, lilv_plugin_get_port_by_index(p, i))));
    // A value away from the default: the far end of the range, or for the
    // master a level a host would set.
    float v = defs[i] == maxs[i] ? mins[i] : maxs[i];
    if (symbols.back() == "master") v = 0.3f;
    cases.push_back({symbols.back().c_str(), v});
  }
  return cases;
}

class PluginStateControl : public ::testing::TestWithParam<control_case> {};

TEST_P(PluginStateControl, LilvRestorePlaysLikeTheControl) {
  const control_case c = GetParam();
  host& h = the_host();
  instance a(44100, 64);
  set(a, c.symbol, c.value);
  a.run(64, {});
  const auto get_value = [](const char* symbol, void* user, uint32_t* size, uint32_t* type) -> const void* {
    auto* in = static_cast<instance*>(user);
    const int i = port_index(symbol);
    if (i < 4) return nullptr;
    *size = sizeof(float);
    *type = the_host().map.map(the_host().map.handle, LV2_ATOM__Float);
    return &in->controls[i];
  };
  LilvState* saved = lilv_state_new_from_instance(h.plugin, a.inst, &h.map, nullptr, nullptr, nullptr, nullptr,
                                                  get_value, &a, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
  ASSERT_NE(saved, nullptr);
  const std::string dir = ::testing::TempDir() + "plugin_state_" + c.symbol + "_" + std::to_string(getpid());
  ASSERT_EQ(lilv_state_save(h.world, &h.map, &h.unmap, saved, nullptr, dir.c_str(), "state.ttl"), 0);
  lilv_state_free(saved);
  LilvState* loaded = lilv_state_new_from_file(h.world, &h.map, nullptr, (dir + "/state.ttl").c_str());
  std::remove((dir + "/state.ttl").c_str());
  std::remove((dir + "/manifest.ttl").c_str());
  rmdir(dir.c_str());
  ASSERT_NE(loaded, nullptr) << "lilv cannot read back " << dir << "/state.ttl";

  instance b(44100, 64);
  restore_lilv_state(loaded, b);
  lilv_state_free(loaded);
  EXPECT_EQ(b.controls[port_index(c.symbol)], c.value);

  instance set_up(44100, 64);
  set(set_up, c.symbol, c.value);
  const saved_state from_b = save_state(b), from_set_up = save_state(set_up);
  (void)from_set_up;
  EXPECT_EQ(render_notes(b), render_notes(set_up)) << c.symbol << " = " << c.value;
  // And the state is not the power-on one: the control reached it.
  instance fresh(44100, 64);
  const saved_state power_on = save_state(fresh);
  bool differs = false;
  for (const auto& [key, v] : from_b.values) differs |= power_on.values.at(key).bytes != v.bytes;
  EXPECT_TRUE(differs) << c.symbol << " = " << c.value << " left the saved state at the power-on sound";
}

INSTANTIATE_TEST_SUITE_P(Controls, PluginStateControl, ::testing::ValuesIn(every_control()),
                         [](const auto& info) { return std::string(info.param.symbol); });

// After the whole score the plugin saves the record j6play saves for it.
TEST(PluginState, SavedRecordIsTheOneJ6playSavesForTheScore) {
  const std::string path = ::testing::TempDir() + "plugin_record_" + std::to_string(getpid()) + ".j6p";
  run_j6play("--save-project " + path + " " + J6_PLUGIN_SCORE);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_EQ(want.size(), sizeof(j6_project)) << "j6play saved no record";

  instance a(44100, 441);
  play(a, notes().events, notes().frames, 441, notes().moves);
  EXPECT_EQ(save_state(a).get("project").bytes, want);
}

// Hosts may save while run() goes on in the audio thread: every state
// save hands out is whole (it passes validation) and is one the controls
// really set, never a mix of two cycles.
TEST(PluginState, SaveDuringRunGivesWholeStates) {
  instance a(44100, 64);
  // The saver may take its first state at once, so bring the sound to a
  // triple the check holds for (drive 0, upper 8' at 0, master 0) first:
  // the power-on sound is no such triple.
  set(a, "drive", 0);
  set(a, "upper_8", 0);
  set(a, "master", 0);
  for (int cycle = 0; cycle < 16; ++cycle) a.run(64, {});
  std::atomic<bool> done{false};
  std::atomic<uint32_t> saves{0};
  uint32_t torn = 0;
  std::thread saver([&] {
    while (!done.load()) {
      saved_state s;
      a.state()->save(lilv_instance_get_handle(a.inst), store_into, &s, 0, nullptr);
      j6_project p{};
      const state_value v = s.get("project"), m = s.get("master");
      if (v.bytes.size() == sizeof(p)) std::memcpy(&p, v.bytes.data(), sizeof(p));
      int32_t master = -1;
      if (m.bytes.size() == sizeof(master)) std::memcpy(&master, m.bytes.data(), sizeof(master));
      // The controls always move together: drive d, upper 8' at d % 9, master d.
      if (j6_project_valid(&p) != 1 || p.drawbar[2] != p.drive % 9 || master != p.drive) ++torn;
      ++saves;
    }
  });
  // At least 3000 cycles, and on until the saver has taken 2000 states.
  const int upper_8 = port_index("upper_8"), drive = port_index("drive"), master = port_index("master");
  for (int cycle = 0; cycle < 3000 || (saves.load() < 2000 && cycle < 2000000); ++cycle) {
    const int d = cycle % 101;
    a.controls[drive] = static_cast<float>(d);
    a.controls[upper_8] = static_cast<float>(d % 9);
    a.controls[master] = static_cast<float>(d) / 32767.0f;
    a.run(64, {});
  }
  done = true;
  saver.join();
  EXPECT_GE(saves.load(), 2000u);
  EXPECT_EQ(torn, 0u) << "of " << saves.load() << " saves";
}

}  // namespace
