// The LV2 plugin as a host sees it: loaded with lilv from the bundle in the
// build directory, its ports checked against the organ's power-on state,
// played with the MIDI events of a score in host cycles of 1 to 10007
// frames, and compared with what j6play renders for the same input: on the
// device's block schedule (`j6play --blocks 64`, no latency) and
// sample-accurate (`j6play`, 256 frames of latency).
// Every run() call is watched by an allocation hook: one malloc inside run
// fails the test.
#include "plugin_lilv_host.h"

namespace {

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
      {"click", "Key click", 0, 100, 0},
      {"leakage", "Leakage", 0, 100, 5},
      {"rotor_depth", "Rotor depth", 0, 100, 75},
      {"rotor_mix", "Rotor mix", 0, 100, 60},
      {"gain", "Gain", 0, 100, 45},
      {"tone", "Tone", 0, 100, 62},
      {"cabinet", "Cabinet", 0, 100, 65},
      {"rotor_slow_speed", "Rotor slow speed", 50, 150, 100},
      {"rotor_fast_speed", "Rotor fast speed", 50, 150, 100},
      {"drum_speed", "Drum speed", 50, 150, 100},
      {"echo_time", "Echo time", 0, 100, 45},
      {"echo_feedback", "Echo feedback", 0, 90, 30},
      {"echo_tone", "Echo tone", 0, 100, 40},
      {"reverb_decay", "Reverb decay", 0, 100, 50},
      {"reverb_damp", "Reverb damping", 0, 100, 60},
      {"osc_mode", "Oscillator", 0, 1, 0},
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

// What a host's generic controls are built from: the groups, the units,
// the output's left and right, and the plugin's own metadata (name,
// maintainer, licence, minor and micro version).
TEST(PluginLilv, BundleGroupsTheControlsAndNamesTheOutputs) {
  const LilvPlugin* p = the_host().plugin;
  ASSERT_NE(p, nullptr);
  LilvWorld* w = the_host().world;
  LilvNode* group = lilv_new_uri(w, LV2_PORT_GROUPS__group);
  LilvNode* designation = lilv_new_uri(w, LV2_CORE__designation);
  LilvNode* unit = lilv_new_uri(w, LV2_UNITS__unit);
  LilvNode* label = lilv_new_uri(w, LILV_NS_RDFS "label");
  const auto get = [&](const char* symbol, LilvNode* what) {
    LilvNode* sym = lilv_new_string(w, symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(p, sym);
    lilv_node_free(sym);
    EXPECT_NE(port, nullptr) << symbol;
    LilvNodes* values = port == nullptr ? nullptr : lilv_port_get_value(p, port, what);
    std::string v = values == nullptr || lilv_nodes_size(values) == 0 ? "" : lilv_node_as_uri(lilv_nodes_get_first(values));
    lilv_nodes_free(values);
    return v;
  };
  const std::string u = std::string(J6_PLUGIN_URI) + "#";
  const struct {
    const char* symbol;
    std::string group;
  } groups[] = {{"upper_16", u + "upper"},       {"lower_1", u + "lower"},          {"pedal_8", u + "pedal"},
                {"percussion_harmonic", u + "percussion"}, {"vibrato_depth", u + "vibrato"},
                {"drive", u + "voicing"},        {"click", u + "voicing"},          {"osc_mode", u + "voicing"},
                {"rotor_fast", u + "rotor"},     {"drum_speed", u + "rotor"},       {"echo_time", u + "space"},
                {"reverb_damp", u + "space"},    {"master", u + "output"},          {"out_left", u + "output"},
                {"out_right", u + "output"}};
  for (const auto& g : groups) EXPECT_EQ(get(g.symbol, group), g.group) << g.symbol;
  // Every control is in a group, and every group has a label.
  for (uint32_t i = 4; i < lilv_plugin_get_num_ports(p); ++i) {
    const char* symbol = lilv_node_as_string(lilv_port_get_symbol(p, lilv_plugin_get_port_by_index(p, i)));
    const std::string g = get(symbol, group);
    ASSERT_FALSE(g.empty()) << symbol << " is in no group";
    LilvNode* gn = lilv_new_uri(w, g.c_str());
    LilvNode* l = lilv_world_get(w, gn, label, nullptr);
    EXPECT_NE(l, nullptr) << g << " has no label";
    lilv_node_free(l);
    lilv_node_free(gn);
  }
  EXPECT_EQ(get("out_left", designation), LV2_PORT_GROUPS__left);
  EXPECT_EQ(get("out_right", designation), LV2_PORT_GROUPS__right);
  EXPECT_EQ(get("drive", unit), LV2_UNITS__pc);
  EXPECT_EQ(get("rotor_slow_speed", unit), LV2_UNITS__pc);
  EXPECT_EQ(get("master", unit), LV2_UNITS__coef);
  EXPECT_EQ(get("upper_16", unit), "");

  LilvNode* maintainer = lilv_plugin_get_author_name(p);
  EXPECT_NE(maintainer, nullptr) << "no maintainer";
  lilv_node_free(maintainer);
  LilvNode* name = lilv_plugin_get_name(p);
  EXPECT_STREQ(name == nullptr ? "" : lilv_node_as_string(name), "J6 organ");
  lilv_node_free(name);
  // The licence, a resource with a label a host can show.
  {
    LilvNode* license = lilv_new_uri(w, "http://usefulinc.com/ns/doap#license");
    LilvNodes* v = lilv_plugin_get_value(p, license);
    ASSERT_EQ(v == nullptr ? 0u : lilv_nodes_size(v), 1u) << "no licence";
    LilvNode* l = lilv_world_get(w, lilv_nodes_get_first(v), label, nullptr);
    EXPECT_NE(l, nullptr) << "the licence has no label";
    lilv_node_free(l);
    lilv_nodes_free(v);
    lilv_node_free(license);
  }
  for (const char* what : {LV2_CORE__minorVersion, LV2_CORE__microVersion}) {
    LilvNode* n = lilv_new_uri(w, what);
    LilvNodes* v = lilv_plugin_get_value(p, n);
    EXPECT_EQ(v == nullptr ? 0u : lilv_nodes_size(v), 1u) << what;
    lilv_nodes_free(v);
    lilv_node_free(n);
  }
  for (LilvNode* n : {group, designation, unit, label}) lilv_node_free(n);
}

TEST(PluginLilv, AllocationHookSeesAnAllocation) {
  // The hook itself must work, or the run checks below prove nothing.
  // operator new called as a function, into a volatile place: a
  // new-expression whose result goes nowhere may be left out (clang does).
  alloc_watch watch;
  static void* volatile block;
  block = ::operator new(400);
  ::operator delete(block);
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

// Wherever the host keeps the control floats, in one row in port order, a
// record per port, or a row with one float elsewhere, a control that moves
// acts at the same frame: the score with moves of the first, a middle and
// the last control added, against the same on an instance with the row.
class PluginLayout : public ::testing::TestWithParam<const char*> {};

TEST_P(PluginLayout, ControlsActWhereverTheHostKeepsThem) {
  score_midi s;
  std::string why;
  ASSERT_TRUE(score_to_midi(J6_PLUGIN_SCORE, &s, &why)) << why;
  std::vector<control_move> moves = s.moves;
  const control_move extra[] = {{3000, "upper_16", 8}, {9001, "drive", 90}, {15000, "osc_mode", 1},
                                {21000, "upper_16", 0}, {27000, "osc_mode", 0}, {33001, "reverb_damp", 10}};
  moves.insert(moves.end(), std::begin(extra), std::end(extra));
  std::sort(moves.begin(), moves.end(), [](const control_move& a, const control_move& b) { return a.frame < b.frame; });
  const std::string layout = GetParam();
  for (int timing : {0, 1}) {
    instance row(44100, 64, timing), other(44100, 64, timing);
    const uint32_t n = static_cast<uint32_t>(row.controls.size());
    for (uint32_t i = 4; i < n; ++i) {
      const bool out = layout == "apart" || (layout == "first_apart" && i == 4) ||
                       (layout == "middle_apart" && static_cast<int>(i) == port_index("drive")) ||
                       (layout == "last_apart" && i == n - 1);
      if (out) other.move_out(i);
    }
    ASSERT_NE(std::count(other.out_of_row.begin(), other.out_of_row.end(), true), 0);
    const plugin_run want = play(row, s.events, s.frames, 64, moves);
    const plugin_run got = play(other, s.events, s.frames, 64, moves);
    EXPECT_EQ(got.allocations, 0u);
    EXPECT_EQ(pcm_hash(got.pcm), pcm_hash(want.pcm)) << layout << ", timing " << timing;
    instance unmoved(44100, 64, timing);
    EXPECT_NE(pcm_hash(play(unmoved, s.events, s.frames, 64, s.moves).pcm), pcm_hash(want.pcm))
        << "the added moves change nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, PluginLayout,
                         ::testing::Values("apart", "first_apart", "middle_apart", "last_apart"),
                         [](const auto& info) { return std::string(info.param); });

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
// make no engine call included), against `j6play SONG.mid`; a host has no
// song end to show the plugin, so the end is marked as song_to_midi says.
class PluginSong : public ::testing::TestWithParam<std::tuple<timing_case, uint32_t>> {};

TEST_P(PluginSong, MatchesJ6playBitForBitAt44100WithoutAllocating) {
  const auto [timing, cycle] = GetParam();
  song_midi song;
  std::string why;
  ASSERT_TRUE(song_to_midi(J6_PLUGIN_SONG, nullptr, &song, &why)) << why;

  const j6play_total want = run_j6play(timing.j6play_args + std::string(J6_PLUGIN_SONG));
  ASSERT_EQ(want.frames, song.end_frame + 44100) << "j6play did not play " << J6_PLUGIN_SONG;
  instance in(44100, cycle, timing.control);
  const plugin_run got = play(in, song.events, want.frames, cycle);
  EXPECT_TRUE(got.exact) << "an output sample is not x / 32768";
  EXPECT_EQ(got.allocations, 0u) << "run() allocated";
  EXPECT_EQ(pcm_hash(got.pcm), want.pcm) << timing.name << " " << J6_PLUGIN_SONG << " (" << song.events.size() - 1 << " events, " << song.inert
                                         << " making no engine call) in cycles of " << cycle << " frames";
}

INSTANTIATE_TEST_SUITE_P(Cycles, PluginSong,
                         ::testing::Combine(::testing::ValuesIn(kTimings), ::testing::Values(1u, 64u, 441u, 4096u)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_cycle" +
                                  std::to_string(std::get<1>(info.param));
                         });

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
