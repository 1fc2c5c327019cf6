// The LV2 plugin as a host sees it: loaded with lilv from the bundle in the
// build directory, its ports checked against the organ's power-on state,
// played with the MIDI events of a score in host cycles of 1 to 10007
// frames, and compared with what j6play renders for the same input: on the
// device's block schedule (`j6play --blocks 64`, no latency) and
// sample-accurate (`j6play`, 256 frames of latency).
// Every run() call is watched by an allocation hook: one malloc inside run
// fails the test.
#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <samplerate.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fnv.h"
#include "j6_performance.h"
#include "midi_file.h"
#include "midi_map.h"
#include "plugin_alloc_hook.h"
#include "plugin_score_midi.h"
#include "plugin_uri.h"
#include "wav.h"
#include "xorshift32.h"

namespace {

// ---- the host side: URID map, the plugin, its buffers ------------------------

struct urid_table {
  std::map<std::string, LV2_URID> ids;
  std::vector<std::string> uris;  // by URID - 1
  static LV2_URID map(LV2_URID_Map_Handle h, const char* uri) {
    auto* t = static_cast<urid_table*>(h);
    auto [it, fresh] = t->ids.emplace(uri, static_cast<LV2_URID>(t->ids.size() + 1));
    if (fresh) t->uris.push_back(uri);
    return it->second;
  }
  static const char* unmap(LV2_URID_Unmap_Handle h, LV2_URID id) {
    auto* t = static_cast<urid_table*>(h);
    return id >= 1 && id <= t->uris.size() ? t->uris[id - 1].c_str() : nullptr;
  }
};

struct host {
  LilvWorld* world = nullptr;
  const LilvPlugin* plugin = nullptr;
  urid_table urids;
  LV2_URID_Map map{&urids, urid_table::map};
  LV2_URID_Unmap unmap{&urids, urid_table::unmap};
  LV2_Feature map_feature{LV2_URID__map, &map};
  const LV2_Feature* features[2] = {&map_feature, nullptr};

  host() {
    world = lilv_world_new();
    lilv_world_load_specifications(world);
    LilvNode* bundle = lilv_new_file_uri(world, nullptr, J6_PLUGIN_BUNDLE_DIR "/");
    lilv_world_load_bundle(world, bundle);
    lilv_node_free(bundle);
    LilvNode* uri = lilv_new_uri(world, J6_PLUGIN_URI);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
  }
  ~host() { lilv_world_free(world); }
};

host& the_host() {
  static host h;
  return h;
}

// The index of the port with this symbol, or -1.
int port_index(const char* symbol) {
  LilvNode* sym = lilv_new_string(the_host().world, symbol);
  const LilvPort* port = lilv_plugin_get_port_by_symbol(the_host().plugin, sym);
  lilv_node_free(sym);
  return port == nullptr ? -1 : static_cast<int>(lilv_port_get_index(the_host().plugin, port));
}

// One instance with its port buffers.  Controls start at their defaults.
struct instance {
  LilvInstance* inst = nullptr;
  std::vector<float> controls;
  float latency = -1;
  std::vector<float> left, right;
  alignas(8) uint8_t midi[1 << 16];
  uint32_t urid_sequence = 0, urid_midi = 0;

  // `timing`: the timing control's value, 0 device blocks, 1 sample-accurate.
  instance(double rate, uint32_t max_cycle, int timing = 0) : left(max_cycle), right(max_cycle) {
    host& h = the_host();
    inst = lilv_plugin_instantiate(h.plugin, rate, h.features);
    const uint32_t n = lilv_plugin_get_num_ports(h.plugin);
    controls.assign(n, 0.0f);
    std::vector<float> defaults(n);
    lilv_plugin_get_port_ranges_float(h.plugin, nullptr, nullptr, defaults.data());
    for (uint32_t i = 4; i < n; ++i) controls[i] = defaults[i];
    if (const int t = port_index("timing"); t >= 0) controls[t] = static_cast<float>(timing);
    urid_sequence = h.map.map(h.map.handle, LV2_ATOM__Sequence);
    urid_midi = h.map.map(h.map.handle, LV2_MIDI__MidiEvent);
    lilv_instance_connect_port(inst, 0, midi);
    lilv_instance_connect_port(inst, 1, left.data());
    lilv_instance_connect_port(inst, 2, right.data());
    lilv_instance_connect_port(inst, 3, &latency);
    for (uint32_t i = 4; i < n; ++i) lilv_instance_connect_port(inst, i, &controls[i]);
    lilv_instance_activate(inst);
  }
  ~instance() {
    lilv_instance_deactivate(inst);
    lilv_instance_free(inst);
  }

  // Runs one cycle with `events` (frames relative to the cycle) and
  // answers the number of allocations made inside run().
  uint64_t run(uint32_t frames, const std::vector<timed_midi>& events) {
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midi);
    seq->atom.type = urid_sequence;
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->body.unit = 0;
    seq->body.pad = 0;
    for (const timed_midi& m : events) {
      auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) + seq->atom.size);
      ev->time.frames = static_cast<int64_t>(m.frame);
      ev->body.type = urid_midi;
      ev->body.size = m.size;
      std::memcpy(ev + 1, m.bytes, m.size);
      seq->atom.size += lv2_atom_pad_size(sizeof(LV2_Atom_Event) + m.size);
    }
    alloc_watch watch;
    lilv_instance_run(inst, frames);
    return watch.count();
  }

  const LV2_State_Interface* state() const {
    return static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(inst, LV2_STATE__interface));
  }
};

// ---- playing a score through the plugin ----------------------------------------

struct plugin_run {
  std::vector<int16_t> pcm;  // interleaved, back in 16-bit
  std::vector<float> left, right;
  uint32_t latency = 0;
  uint64_t allocations = 0;
  bool exact = true;  // every sample was some x / 32768 exactly
};

// Plays `events` for `frames` frames after the latency, in cycles of
// `cycle` frames; the output is taken from the latency on.  A control move
// is made before the cycle that starts on its frame: the cycle before it
// is cut short there, as hosts do for automation.
plugin_run play(instance& in, const std::vector<timed_midi>& events, uint64_t frames, uint32_t cycle,
                const std::vector<control_move>& moves = {}) {
  plugin_run r;
  size_t next = 0, next_move = 0;
  uint64_t t = 0;
  in.run(0, {});  // reports the latency
  r.latency = static_cast<uint32_t>(in.latency);
  const uint64_t total = frames + r.latency;
  std::vector<timed_midi> now;
  while (t < total) {
    for (; next_move < moves.size() && moves[next_move].frame <= t; ++next_move) {
      const int i = port_index(moves[next_move].symbol.c_str());
      if (i < 0) {
        ADD_FAILURE() << "no control " << moves[next_move].symbol;
        continue;
      }
      in.controls[i] = moves[next_move].value;
    }
    uint64_t end = std::min<uint64_t>(t + cycle, total);
    if (next_move < moves.size()) end = std::min(end, moves[next_move].frame);
    const auto n = static_cast<uint32_t>(end - t);
    now.clear();
    for (; next < events.size() && events[next].frame < t + n; ++next) {
      timed_midi m = events[next];
      m.frame -= t;
      now.push_back(m);
    }
    r.allocations += in.run(n, now);
    for (uint32_t i = 0; i < n; ++i) {
      if (t + i < r.latency) continue;
      r.left.push_back(in.left[i]);
      r.right.push_back(in.right[i]);
      for (float x : {in.left[i], in.right[i]}) {
        const float scaled = x * 32768.0f;
        if (scaled != std::nearbyint(scaled) || scaled < -32768.0f || scaled > 32767.0f) r.exact = false;
        r.pcm.push_back(static_cast<int16_t>(scaled));
      }
    }
    t += n;
  }
  return r;
}

// The hash j6play prints: FNV-1a over the samples as the WAV stores them.
uint64_t pcm_hash(const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> bytes(2 * pcm.size());
  wav_samples_le(pcm.data(), pcm.size(), bytes.data());
  return fnv1a64(kFnv64Basis, bytes.data(), bytes.size());
}

// j6play's closing line for `args`: frames and the PCM hash.
struct j6play_total {
  uint64_t frames = 0;
  uint64_t pcm = 0;
};
j6play_total run_j6play(const std::string& args) {
  const std::string cmd = std::string(J6PLAY_PROGRAM) + " " + args;
  FILE* p = popen(cmd.c_str(), "r");
  j6play_total t;
  if (p == nullptr) return t;
  char line[512];
  while (std::fgets(line, sizeof(line), p) != nullptr)
    std::sscanf(line, "total frames=%" SCNu64 " pcm=%" SCNx64, &t.frames, &t.pcm);
  pclose(p);
  return t;
}

// What each timing is compared with: j6play's arguments and the latency at
// 44100 Hz.
struct timing_case {
  int control;
  const char* name;
  const char* j6play_args;
  uint32_t latency;
};
constexpr timing_case kTimings[] = {{0, "blocks", "--variant A --blocks 64 ", 0},
                                    {1, "sampleaccurate", "--variant A ", 256}};
void PrintTo(const timing_case& t, std::ostream* os) { *os << t.name; }

// ---- tests ------------------------------------------------------------------------

TEST(PluginLilv, BundleLoadsWithEveryPortAsThePowerOnState) {
  const LilvPlugin* p = the_host().plugin;
  ASSERT_NE(p, nullptr) << "no plugin " << J6_PLUGIN_URI << " in " << J6_PLUGIN_BUNDLE_DIR;
  struct expected {
    const char* symbol;
    const char* name;
    float min, max, def;
  };
  // Drawbars 16' to 1' per manual; everything else as j6_reset leaves the engine.
  const char* const bars[9] = {"16", "5_1_3", "8", "4", "2_2_3", "2", "1_3_5", "1_1_3", "1"};
  const char* const feet[9] = {"16'", "5 1/3'", "8'", "4'", "2 2/3'", "2'", "1 3/5'", "1 1/3'", "1'"};
  const int power_on_bars[3][9] = {{8, 8, 8, 8, 0, 0, 0, 0, 0}, {0, 0, 8, 8, 0, 0, 0, 0, 0}, {8, 8, 8, 8, 8, 8, 0, 0, 0}};
  std::vector<std::string> texts;
  std::vector<expected> want;
  const char* const manuals[3][2] = {{"upper", "Upper"}, {"lower", "Lower"}, {"pedal", "Pedal"}};
  texts.reserve(64);
  for (int m = 0; m < 3; ++m)
    for (int b = 0; b < 9; ++b) {
      texts.push_back(std::string(manuals[m][0]) + "_" + bars[b]);
      texts.push_back(std::string(manuals[m][1]) + " " + feet[b]);
    }
  for (int k = 0; k < 27; ++k)
    want.push_back({texts[2 * k].c_str(), texts[2 * k + 1].c_str(), 0, 8, static_cast<float>(power_on_bars[k / 9][k % 9])});
  const expected rest[] = {
      {"rotor_on", "Rotor on", 0, 1, 1},
      {"rotor_fast", "Rotor fast", 0, 1, 1},
      {"percussion_on", "Percussion", 0, 1, 1},
      {"percussion_harmonic", "Percussion harmonic", 2, 3, 3},
      {"vibrato_mode", "Vibrato mode", 0, 6, 0},
      {"vibrato_depth", "Vibrato depth", 0, 100, 58},
      {"drive", "Drive", 0, 100, 22},
      {"rock", "ROCK voicing", 0, 1, 0},
      {"safe", "SAFE voicing", 0, 1, 0},
      {"echo_mix", "Echo mix", 0, 100, 0},
      {"reverb_type", "Reverb type", 0, 4, 0},
      {"reverb_mix", "Reverb mix", 0, 100, 0},
      {"master", "Master level", 0, 1, 1},
      {"timing", "Timing", 0, 1, 0},
  };
  for (const expected& e : rest) want.push_back(e);

  LilvWorld* w = the_host().world;
  LilvNode* audio = lilv_new_uri(w, LV2_CORE__AudioPort);
  LilvNode* atom = lilv_new_uri(w, LV2_ATOM__AtomPort);
  LilvNode* control = lilv_new_uri(w, LV2_CORE__ControlPort);
  LilvNode* input = lilv_new_uri(w, LV2_CORE__InputPort);
  LilvNode* output = lilv_new_uri(w, LV2_CORE__OutputPort);
  LilvNode* midi_event = lilv_new_uri(w, LV2_MIDI__MidiEvent);
  LilvNode* latency = lilv_new_uri(w, LV2_CORE__reportsLatency);

  ASSERT_EQ(lilv_plugin_get_num_ports(p), 4 + want.size());
  const struct {
    const char* symbol;
    const char* name;
    LilvNode* type;
    LilvNode* direction;
  } io[4] = {{"midi_in", "MIDI in", atom, input},
             {"out_left", "Left", audio, output},
             {"out_right", "Right", audio, output},
             {"latency", "Latency", control, output}};
  for (uint32_t i = 0; i < 4; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
    ASSERT_NE(port, nullptr) << "port " << i;
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(p, port)), io[i].symbol) << "port " << i;
    LilvNode* name = lilv_port_get_name(p, port);
    EXPECT_STREQ(lilv_node_as_string(name), io[i].name) << "port " << i;
    lilv_node_free(name);
    EXPECT_TRUE(lilv_port_is_a(p, port, io[i].type)) << "port " << i;
    EXPECT_TRUE(lilv_port_is_a(p, port, io[i].direction)) << "port " << i;
  }
  EXPECT_TRUE(lilv_port_supports_event(p, lilv_plugin_get_port_by_index(p, 0), midi_event));
  EXPECT_TRUE(lilv_port_has_property(p, lilv_plugin_get_port_by_index(p, 3), latency));
  EXPECT_EQ(lilv_plugin_get_latency_port_index(p), 3u);

  for (uint32_t k = 0; k < want.size(); ++k) {
    const uint32_t i = 4 + k;
    const LilvPort* port = lilv_plugin_get_port_by_index(p, i);
    ASSERT_NE(port, nullptr) << "port " << i;
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(p, port)), want[k].symbol) << "port " << i;
    LilvNode* name = lilv_port_get_name(p, port);
    EXPECT_STREQ(lilv_node_as_string(name), want[k].name) << "port " << i;
    lilv_node_free(name);
    EXPECT_TRUE(lilv_port_is_a(p, port, control) && lilv_port_is_a(p, port, input)) << "port " << i;
    LilvNode *def = nullptr, *min = nullptr, *max = nullptr;
    lilv_port_get_range(p, port, &def, &min, &max);
    ASSERT_TRUE(def && min && max) << "port " << i << " has no complete range";
    EXPECT_EQ(lilv_node_as_float(min), want[k].min) << want[k].symbol;
    EXPECT_EQ(lilv_node_as_float(max), want[k].max) << want[k].symbol;
    EXPECT_EQ(lilv_node_as_float(def), want[k].def) << want[k].symbol;
    lilv_node_free(def);
    lilv_node_free(min);
    lilv_node_free(max);
  }
  for (LilvNode* n : {audio, atom, control, input, output, midi_event, latency}) lilv_node_free(n);
}

TEST(PluginLilv, AllocationHookSeesAnAllocation) {
  // The hook itself must work, or the run checks below prove nothing.
  alloc_watch watch;
  std::vector<int>* v = new std::vector<int>(100);
  delete v;
  EXPECT_GE(watch.count(), 1u);
}

struct score_case {
  const char* name;
  std::string score;  // path
};

class PluginScore : public ::testing::TestWithParam<std::tuple<timing_case, uint32_t>> {};

TEST_P(PluginScore, MatchesJ6playBitForBitAt44100WithoutAllocating) {
  const auto [timing, cycle] = GetParam();
  const std::string score_path = J6_PLUGIN_SCORE;
  score_midi s;
  std::string why;
  ASSERT_TRUE(score_to_midi(score_path, &s, &why)) << why;
  const j6play_total want = run_j6play(timing.j6play_args + score_path);
  ASSERT_EQ(want.frames, s.frames) << "j6play did not play " << score_path;

  ASSERT_FALSE(s.moves.empty()) << "the score moves no control";
  // Messages that make no engine call start no new render call in the
  // player, so inside a block they must not cut it either: pitch bend, an
  // unmapped controller, a note on the drum channel, channel pressure.
  std::vector<timed_midi> events = s.events;
  const timed_midi inert[] = {{1000, 3, {0xE0, 0x00, 0x40}}, {7001, 3, {0xB0, 7, 64}},
                              {2, 3, {0x99, 36, 100}},       {20000, 2, {0xD0, 50, 0}}};
  for (const timed_midi& m : inert) {
    auto at = std::upper_bound(events.begin(), events.end(), m.frame,
                               [](uint64_t f, const timed_midi& e) { return f < e.frame; });
    events.insert(at, m);
  }
  instance in(44100, cycle, timing.control);
  const plugin_run got = play(in, events, s.frames, cycle, s.moves);
  EXPECT_EQ(got.latency, timing.latency);
  EXPECT_TRUE(got.exact) << "an output sample is not x / 32768";
  EXPECT_EQ(got.allocations, 0u) << "run() allocated";
  ASSERT_EQ(got.pcm.size(), 2 * s.frames);
  EXPECT_EQ(pcm_hash(got.pcm), want.pcm) << score_path << " in cycles of " << cycle << " frames, " << timing.name;
}

// 10007 is longer than the stretch the timeline takes at once (4096).
INSTANTIATE_TEST_SUITE_P(Cycles, PluginScore,
                         ::testing::Combine(::testing::ValuesIn(kTimings),
                                            ::testing::Values(1u, 64u, 441u, 4096u, 10007u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_cycle" +
                                  std::to_string(std::get<1>(info.param));
                         });

// Host cycles of random lengths, each drawn afresh, on the block schedule.
TEST(PluginLilv, MatchesJ6playsBlockScheduleInRandomCycles) {
  score_midi s;
  std::string why;
  ASSERT_TRUE(score_to_midi(J6_PLUGIN_SCORE, &s, &why)) << why;
  const j6play_total want = run_j6play(std::string(kTimings[0].j6play_args) + J6_PLUGIN_SCORE);
  for (uint32_t seed : {7u, 1234567u}) {
    instance in(44100, 5000);
    uint32_t x = seed;
    plugin_run got;
    size_t next = 0, next_move = 0;
    in.run(0, {});
    EXPECT_EQ(in.latency, 0.0f);
    std::vector<timed_midi> now;
    for (uint64_t t = 0; t < s.frames;) {
      for (; next_move < s.moves.size() && s.moves[next_move].frame <= t; ++next_move)
        in.controls[port_index(s.moves[next_move].symbol.c_str())] = s.moves[next_move].value;
      uint64_t end = std::min<uint64_t>(t + 1 + xorshift32(x) % 4999, s.frames);
      if (next_move < s.moves.size()) end = std::min(end, s.moves[next_move].frame);
      const auto n = static_cast<uint32_t>(end - t);
      now.clear();
      for (; next < s.events.size() && s.events[next].frame < end; ++next) {
        timed_midi m = s.events[next];
        m.frame -= t;
        now.push_back(m);
      }
      got.allocations += in.run(n, now);
      for (uint32_t i = 0; i < n; ++i)
        for (float v : {in.left[i], in.right[i]}) got.pcm.push_back(static_cast<int16_t>(v * 32768.0f));
      t = end;
    }
    EXPECT_EQ(got.allocations, 0u);
    EXPECT_EQ(pcm_hash(got.pcm), want.pcm) << "seed " << seed;
  }
}

// At another host rate the engine still runs at 44100 Hz and libsamplerate
// converts its output: the plugin's output, shifted by the latency it
// reports, is j6play's PCM converted in one piece.
std::vector<float> j6play_pcm_float(const std::string& score_path) {
  // ctest runs the cases as parallel processes: one file each.
  const std::string wav = ::testing::TempDir() + "plugin_rate_" + std::to_string(getpid()) + ".wav";
  run_j6play("-o " + wav + " " + score_path);
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(wav.c_str());
  std::vector<float> out;
  for (size_t i = kWavHeaderBytes; i + 1 < bytes.size(); i += 2) {
    const auto x = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
    out.push_back(static_cast<float>(x) / 32768.0f);
  }
  return out;
}

class PluginRate : public ::testing::TestWithParam<std::tuple<timing_case, std::tuple<double, uint32_t>>> {};

TEST_P(PluginRate, ConvertsTheEngineOutputWithTheReportedLatency) {
  const auto [timing, rate_cycle] = GetParam();
  const auto [rate, cycle] = rate_cycle;
  score_midi s;
  std::string why;
  ASSERT_TRUE(score_to_midi(J6_PLUGIN_SCORE, &s, &why)) << why;
  const std::vector<float> engine = j6play_pcm_float(timing.j6play_args + std::string(J6_PLUGIN_SCORE));
  ASSERT_EQ(engine.size(), 2 * s.frames);

  // The same events at the host rate: frame f of the engine is host frame
  // ceil(f * rate / 44100), the first whose engine frame is f (at rates
  // below 44100 not every engine frame has a host frame).
  std::vector<timed_midi> events = s.events;
  for (timed_midi& m : events) m.frame = (m.frame * static_cast<uint64_t>(rate) + 44099) / 44100;
  const auto host_frames = static_cast<uint64_t>(static_cast<double>(s.frames) * rate / 44100);

  int err = 0;
  SRC_STATE* src = src_new(SRC_SINC_MEDIUM_QUALITY, 2, &err);
  std::vector<float> want(2 * (host_frames + 4096));
  SRC_DATA d{};
  d.data_in = engine.data();
  d.input_frames = static_cast<long>(s.frames);
  d.data_out = want.data();
  d.output_frames = static_cast<long>(want.size() / 2);
  d.src_ratio = rate / 44100;
  ASSERT_EQ(src_process(src, &d), 0);
  src_delete(src);
  const auto compared = static_cast<uint64_t>(d.output_frames_gen);
  ASSERT_GT(compared, host_frames / 2);

  std::vector<control_move> moves = s.moves;
  for (control_move& m : moves) m.frame = (m.frame * static_cast<uint64_t>(rate) + 44099) / 44100;
  instance in(rate, 4096, timing.control);
  const plugin_run got = play(in, events, compared, cycle, moves);
  EXPECT_EQ(got.allocations, 0u) << "run() allocated";
  // The timeline's delay at the host rate, and the converter's hold on top.
  EXPECT_GT(got.latency, static_cast<uint32_t>(timing.latency * rate / 44100));
  EXPECT_LT(got.latency, static_cast<uint32_t>(timing.latency * rate / 44100) + 256);
  float worst = 0;
  uint64_t worst_at = 0;
  for (uint64_t i = 0; i < compared; ++i) {
    const float diff = std::max(std::fabs(got.left[i] - want[2 * i]), std::fabs(got.right[i] - want[2 * i + 1]));
    if (diff > worst) {
      worst = diff;
      worst_at = i;
    }
  }
  EXPECT_LE(worst, 1e-4f) << timing.name << " at " << rate << " Hz in cycles of " << cycle << ": worst difference at output frame "
                          << worst_at << " after the latency of " << got.latency;
}

// 192000 Hz in cycles of 1 frame: each cycle adds less than one engine
// frame, so a block becomes certain exactly when the input reaches its end;
// rendering it one frame later leaves the converter without input.
INSTANTIATE_TEST_SUITE_P(Rates, PluginRate,
                         ::testing::Combine(::testing::ValuesIn(kTimings),
                                            ::testing::Values(std::make_tuple(48000.0, 1u), std::make_tuple(48000.0, 4096u),
                                                              std::make_tuple(96000.0, 441u), std::make_tuple(88200.0, 64u),
                                                              std::make_tuple(192000.0, 1u))),
                         [](const auto& info) {
                           const auto& rc = std::get<1>(info.param);
                           return std::string(std::get<0>(info.param).name) + "_rate" +
                                  std::to_string(static_cast<int>(std::get<0>(rc))) + "_cycle" +
                                  std::to_string(std::get<1>(rc));
                         });

// The example MIDI file, its raw events through the plugin (messages that
// make no engine call included), against `j6play SONG.mid`.  j6play
// renders one more second after the song's end as a render command of its
// own, which sample-accurate starts a new block there; a host has no song
// end to show the plugin, so the test marks it with a message that sets
// the drive to the value it already has: an engine call that changes
// nothing but starts the same new block (on device blocks it changes
// nothing at all).
class PluginSong : public ::testing::TestWithParam<std::tuple<timing_case, uint32_t>> {};

TEST_P(PluginSong, MatchesJ6playBitForBitAt44100WithoutAllocating) {
  const auto [timing, cycle] = GetParam();
  std::ifstream file(J6_PLUGIN_SONG, std::ios::binary);
  ASSERT_TRUE(file) << "cannot read " << J6_PLUGIN_SONG;
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  midi_song song;
  midi_error err;
  ASSERT_TRUE(read_midi_file(bytes, &song, &err)) << J6_PLUGIN_SONG << ": " << err.offset << ": " << err.reason;

  std::vector<timed_midi> events;
  static midi_map map;
  midi_map_default(&map);
  static midi_state shadow_midi;
  midi_state_init(&shadow_midi, &map);
  static j6_engine shadow;
  j6_reset(&shadow);
  uint32_t inert = 0;
  for (const midi_file_event& e : song.events) {
    events.push_back({e.frame, e.size, {e.bytes[0], e.bytes[1], e.size > 2 ? e.bytes[2] : uint8_t{0}}});
    if (midi_translate(&shadow_midi, &shadow, e.bytes, e.size) == 0) ++inert;
    for (uint32_t i = 0; i < shadow_midi.action_count; ++i) midi_do_action(&shadow_midi, &shadow, shadow_midi.actions[i]);
  }
  midi_action same_drive{};
  same_drive.op = midi_op::set_field;
  same_drive.field = &j6_engine::drive;
  same_drive.value = shadow.drive;
  timed_midi marker{song.end_frame, 3, {0, 0, 0}};
  ASSERT_TRUE(control_message_for(same_drive, marker.bytes));
  events.push_back(marker);

  const j6play_total want = run_j6play(timing.j6play_args + std::string(J6_PLUGIN_SONG));
  ASSERT_EQ(want.frames, song.end_frame + 44100) << "j6play did not play " << J6_PLUGIN_SONG;
  instance in(44100, cycle, timing.control);
  const plugin_run got = play(in, events, want.frames, cycle);
  EXPECT_TRUE(got.exact) << "an output sample is not x / 32768";
  EXPECT_EQ(got.allocations, 0u) << "run() allocated";
  EXPECT_EQ(pcm_hash(got.pcm), want.pcm) << timing.name << " " << J6_PLUGIN_SONG << " (" << song.events.size() << " events, " << inert
                                         << " making no engine call) in cycles of " << cycle << " frames";
}

INSTANTIATE_TEST_SUITE_P(Cycles, PluginSong,
                         ::testing::Combine(::testing::ValuesIn(kTimings), ::testing::Values(1u, 64u, 441u, 4096u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_cycle" +
                                  std::to_string(std::get<1>(info.param));
                         });

// State saved from a played instance and restored into a fresh one saves
// back the same 124 bytes, and the record holds what the controls set.
struct saved_state {
  std::vector<uint8_t> bytes;
  uint32_t key = 0, type = 0, flags = 0;
};
LV2_State_Status store_into(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                            uint32_t flags) {
  auto* s = static_cast<saved_state*>(h);
  s->bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
  s->key = key;
  s->type = type;
  s->flags = flags;
  return LV2_STATE_SUCCESS;
}
const void* retrieve_from(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
  auto* s = static_cast<saved_state*>(h);
  if (key != s->key) return nullptr;
  *size = s->bytes.size();
  *type = s->type;
  *flags = s->flags;
  return s->bytes.data();
}

TEST(PluginLilv, StateRoundTripsAsTheProjectRecord) {
  score_midi s;
  std::string why;
  ASSERT_TRUE(score_to_midi(J6_PLUGIN_SCORE, &s, &why)) << why;

  instance a(44100, 64);
  play(a, s.events, 44100, 64);
  // Controls moved after the score's MIDI: the last to move wins.
  a.controls[4 + 3] = 5;         // upper 4'
  a.controls[4 + 27 + 6] = 71;   // drive
  a.controls[4 + 27 + 4] = 4.4f;  // vibrato mode, rounded to C1
  a.run(64, {});
  a.run(64, {});
  saved_state saved;
  ASSERT_EQ(a.state()->save(lilv_instance_get_handle(a.inst), store_into, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  ASSERT_EQ(saved.bytes.size(), sizeof(j6_project));
  j6_project p;
  std::memcpy(&p, saved.bytes.data(), sizeof(p));
  EXPECT_EQ(j6_project_valid(&p), 1);
  EXPECT_EQ(p.drawbar[3], 5);
  EXPECT_EQ(p.drive, 71);
  EXPECT_EQ(p.vibrato_mode, 4);
  EXPECT_NE(saved.flags & LV2_STATE_IS_POD, 0u);

  instance b(44100, 64);
  ASSERT_EQ(b.state()->restore(lilv_instance_get_handle(b.inst), retrieve_from, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  b.run(64, {});  // the controls at their defaults do not undo the record
  saved_state again;
  ASSERT_EQ(b.state()->save(lilv_instance_get_handle(b.inst), store_into, &again, 0, nullptr), LV2_STATE_SUCCESS);
  EXPECT_EQ(again.bytes, saved.bytes);

  // A record that fails validation is refused and changes nothing.
  saved_state bad = saved;
  bad.bytes[8] ^= 1;
  instance c(44100, 64);
  EXPECT_NE(c.state()->restore(lilv_instance_get_handle(c.inst), retrieve_from, &bad, 0, nullptr), LV2_STATE_SUCCESS);
  saved_state fresh;
  ASSERT_EQ(c.state()->save(lilv_instance_get_handle(c.inst), store_into, &fresh, 0, nullptr), LV2_STATE_SUCCESS);
  j6_engine e;
  j6_performance perf;
  j6_reset(&e);
  j6_performance_init(&perf);
  j6_project power_on;
  j6_project_capture(&power_on, &perf, &e);
  EXPECT_EQ(std::memcmp(fresh.bytes.data(), &power_on, sizeof(power_on)), 0);
}

// After the whole score the plugin saves the record j6play saves for it.
TEST(PluginLilv, SavedRecordIsTheOneJ6playSavesForTheScore) {
  score_midi s;
  std::string why;
  ASSERT_TRUE(score_to_midi(J6_PLUGIN_SCORE, &s, &why)) << why;
  const std::string path = ::testing::TempDir() + "plugin_record_" + std::to_string(getpid()) + ".j6p";
  run_j6play("--save-project " + path + " " + J6_PLUGIN_SCORE);
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(path.c_str());
  ASSERT_EQ(want.size(), sizeof(j6_project)) << "j6play saved no record";

  instance a(44100, 441);
  play(a, s.events, s.frames, 441, s.moves);
  saved_state saved;
  ASSERT_EQ(a.state()->save(lilv_instance_get_handle(a.inst), store_into, &saved, 0, nullptr), LV2_STATE_SUCCESS);
  EXPECT_EQ(saved.bytes, want);
}

// The way hosts keep it: lilv writes the instance's state as Turtle into a
// folder and reads it back into another instance, control values included.
TEST(PluginLilv, StateSurvivesLilvsOwnSaveAndLoad) {
  host& h = the_host();
  instance a(44100, 64);
  a.controls[4 + 2] = 3;         // upper 8'
  a.controls[4 + 27 + 6] = 88;   // drive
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
  const std::string dir = ::testing::TempDir() + "plugin_state_" + std::to_string(getpid());
  ASSERT_EQ(lilv_state_save(h.world, &h.map, &h.unmap, saved, nullptr, dir.c_str(), "state.ttl"), 0);
  lilv_state_free(saved);

  LilvState* loaded = lilv_state_new_from_file(h.world, &h.map, nullptr, (dir + "/state.ttl").c_str());
  ASSERT_NE(loaded, nullptr) << "lilv cannot read back " << dir << "/state.ttl";
  instance b(44100, 64);
  const auto set_value = [](const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
    auto* in = static_cast<instance*>(user);
    const int i = port_index(symbol);
    if (i >= 4 && size == sizeof(float)) std::memcpy(&in->controls[i], value, sizeof(float));
  };
  lilv_state_restore(loaded, b.inst, set_value, &b, 0, nullptr);
  lilv_state_free(loaded);
  EXPECT_EQ(b.controls[4 + 27 + 6], 88.0f);
  b.run(64, {});

  saved_state from_a, from_b;
  ASSERT_EQ(a.state()->save(lilv_instance_get_handle(a.inst), store_into, &from_a, 0, nullptr), LV2_STATE_SUCCESS);
  ASSERT_EQ(b.state()->save(lilv_instance_get_handle(b.inst), store_into, &from_b, 0, nullptr), LV2_STATE_SUCCESS);
  EXPECT_EQ(from_b.bytes, from_a.bytes);
  j6_project p;
  std::memcpy(&p, from_b.bytes.data(), sizeof(p));
  EXPECT_EQ(p.drawbar[2], 3);
  EXPECT_EQ(p.drive, 88);
  std::remove((dir + "/state.ttl").c_str());
  std::remove((dir + "/manifest.ttl").c_str());
  rmdir(dir.c_str());
}

// Hosts may save while run() goes on in the audio thread: every record
// save hands out is whole (it passes validation) and is one the controls
// really set, never a mix of two cycles.
TEST(PluginLilv, SaveDuringRunGivesWholeRecords) {
  instance a(44100, 64);
  // The saver may take its first record at once, so bring the sound to a
  // pair the check holds for (drive 0, upper 8' at 0) past the plugin's
  // latency first: the power-on record (drive 22, upper 8' at 8) is no such
  // pair, and a saver that read it while this thread waited for the processor
  // counted it as torn.
  a.controls[4 + 27 + 6] = 0;
  a.controls[4 + 2] = 0;
  for (int cycle = 0; cycle < 16; ++cycle) a.run(64, {});
  std::atomic<bool> done{false};
  std::atomic<uint32_t> saves{0};
  uint32_t torn = 0;
  std::thread saver([&] {
    while (!done.load()) {
      saved_state s;
      a.state()->save(lilv_instance_get_handle(a.inst), store_into, &s, 0, nullptr);
      j6_project p;
      std::memcpy(&p, s.bytes.data(), sizeof(p));
      // The controls always move together: drive d with upper 8' at d % 9.
      if (j6_project_valid(&p) != 1 || p.drawbar[2] != p.drive % 9) ++torn;
      ++saves;
    }
  });
  // At least 3000 cycles, and on until the saver has taken 2000 records.
  for (int cycle = 0; cycle < 3000 || (saves.load() < 2000 && cycle < 2000000); ++cycle) {
    const int d = cycle % 101;
    a.controls[4 + 27 + 6] = static_cast<float>(d);
    a.controls[4 + 2] = static_cast<float>(d % 9);
    a.run(64, {});
  }
  done = true;
  saver.join();
  EXPECT_GE(saves.load(), 2000u);
  EXPECT_EQ(torn, 0u) << "of " << saves.load() << " saves";
}

// A host session reopened: an instance that restores the saved record
// plays like one whose controls were set to the same sound from the start.
TEST(PluginLilv, RestoredSessionPlaysLikeTheSavedControls) {
  score_midi s;
  std::string why;
  ASSERT_TRUE(score_to_midi(J6_PLUGIN_SCORE, &s, &why)) << why;
  const auto set_sound = [](instance& in) {
    in.controls[4 + 3] = 5;        // upper 4'
    in.controls[4 + 9 + 0] = 6;    // lower 16'
    in.controls[4 + 27 + 1] = 0;   // rotor slow
    in.controls[4 + 27 + 10] = 3;  // reverb type
    in.controls[4 + 27 + 11] = 35;  // reverb mix
  };
  instance saved_from(44100, 64);
  set_sound(saved_from);
  saved_from.run(64, {});
  saved_state saved;
  ASSERT_EQ(saved_from.state()->save(lilv_instance_get_handle(saved_from.inst), store_into, &saved, 0, nullptr),
            LV2_STATE_SUCCESS);

  instance reopened(44100, 64);
  ASSERT_EQ(reopened.state()->restore(lilv_instance_get_handle(reopened.inst), retrieve_from, &saved, 0, nullptr),
            LV2_STATE_SUCCESS);
  instance set_up(44100, 64);
  set_sound(set_up);
  const plugin_run a = play(reopened, s.events, s.frames, 64, s.moves);
  const plugin_run b = play(set_up, s.events, s.frames, 64, s.moves);
  ASSERT_EQ(a.pcm.size(), b.pcm.size());
  EXPECT_EQ(pcm_hash(a.pcm), pcm_hash(b.pcm));
  EXPECT_NE(pcm_hash(a.pcm), run_j6play("--variant A " + std::string(J6_PLUGIN_SCORE)).pcm)
      << "the saved sound is the power-on sound: the test shows nothing";
}

// Whatever a host sends, within the atom format: events out of order or
// outside the cycle, any size and bytes, controls at NaN, infinities and
// out of range, cycles of any length.  Nothing crashes or allocates and
// every output sample stays a finite value in [-1, 1].
TEST(PluginLilv, SurvivesRandomHostInput) {
  const float odd_values[] = {std::nanf(""), INFINITY, -INFINITY, -1e9f, 1e9f, -0.5f, 0.49f, 0.5f, 3.7f, 127};
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    uint32_t x = seed * 2654435761u;
    instance in(seed % 2 ? 44100 : 48000, 5000);
    struct raw {
      int64_t time;
      uint32_t size;
      uint8_t bytes[8];
    };
    for (int cycle = 0; cycle < 150; ++cycle) {
      const uint32_t frames = xorshift32(x) % 5000;
      for (size_t i = 4; i < in.controls.size(); ++i)
        if (xorshift32(x) % 8 == 0) in.controls[i] = odd_values[xorshift32(x) % 10];
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(in.midi);
      seq->atom.type = in.urid_sequence;
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
      seq->body.unit = 0;
      seq->body.pad = 0;
      const uint32_t count = xorshift32(x) % 24;
      for (uint32_t k = 0; k < count; ++k) {
        raw r{static_cast<int64_t>(xorshift32(x) % 6000) - 500, xorshift32(x) % 9, {}};
        for (uint8_t& b : r.bytes) b = static_cast<uint8_t>(xorshift32(x));
        if (xorshift32(x) % 2) r.bytes[0] |= 0x80;  // mostly status bytes
        auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) + seq->atom.size);
        ev->time.frames = r.time;
        ev->body.type = xorshift32(x) % 16 ? in.urid_midi : in.urid_sequence;
        ev->body.size = r.size;
        std::memcpy(ev + 1, r.bytes, r.size);
        seq->atom.size += lv2_atom_pad_size(sizeof(LV2_Atom_Event) + r.size);
      }
      alloc_watch watch;
      lilv_instance_run(in.inst, frames);
      ASSERT_EQ(watch.count(), 0u) << "run() allocated; seed " << seed << " cycle " << cycle;
      for (uint32_t i = 0; i < frames; ++i)
        ASSERT_TRUE(std::isfinite(in.left[i]) && std::isfinite(in.right[i]) && std::fabs(in.left[i]) <= 1.0f &&
                    std::fabs(in.right[i]) <= 1.0f)
            << "seed " << seed << " cycle " << cycle << " frame " << i;
    }
  }
}

}  // namespace
