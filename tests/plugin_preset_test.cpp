// The factory presets: the preset bundle the build makes from
// examples/*.sound, loaded by lilv as a host loads a preset (its control
// values and its state), each playing the example song bit for bit as
// `j6play --blocks 64 --project SOUND` does, and sample-accurate as plain
// `j6play --project SOUND`.
#include <filesystem>
#include <set>

#include "plugin_lilv_host.h"
#include "project_file.h"

namespace {

std::string preset_uri(const std::string& name) { return std::string(J6_PLUGIN_URI) + ":preset:" + name; }

// The example sounds, by name: examples/NAME.sound.
std::set<std::string> example_sounds() {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(J6_EXAMPLES_DIR))
    if (e.path().extension() == ".sound") names.insert(e.path().stem().string());
  return names;
}

TEST(PluginPreset, OnePresetPerExampleSound) {
  host& h = the_host();
  ASSERT_NE(h.plugin, nullptr);
  LilvNode* preset_class = lilv_new_uri(h.world, LV2_PRESETS__Preset);
  LilvNode* label = lilv_new_uri(h.world, LILV_NS_RDFS "label");
  LilvNodes* related = lilv_plugin_get_related(h.plugin, preset_class);
  std::set<std::string> got;
  LILV_FOREACH(nodes, i, related) {
    const LilvNode* p = lilv_nodes_get(related, i);
    got.insert(lilv_node_as_uri(p));
    lilv_world_load_resource(h.world, p);
    LilvNode* l = lilv_world_get(h.world, p, label, nullptr);
    EXPECT_NE(l, nullptr) << lilv_node_as_uri(p) << " has no label";
    lilv_node_free(l);
  }
  lilv_nodes_free(related);
  lilv_node_free(label);
  lilv_node_free(preset_class);
  std::set<std::string> want;
  for (const std::string& n : example_sounds()) want.insert(preset_uri(n));
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(got, want);
}

// The preset of examples/NAME.sound as lilv loads it from the bundle (the
// caller frees it), or null.
LilvState* load_preset(const std::string& name) {
  host& h = the_host();
  LilvNode* uri = lilv_new_uri(h.world, preset_uri(name).c_str());
  lilv_world_load_resource(h.world, uri);
  LilvState* preset = lilv_state_new_from_world(h.world, &h.map, uri);
  lilv_node_free(uri);
  return preset;
}

// examples/NAME.sound, and the example song as a host sends it to the
// plugin playing that sound.
::testing::AssertionResult sound_and_song(const std::string& name, std::string* sound, song_midi* song) {
  *sound = std::string(J6_EXAMPLES_DIR) + "/" + name + ".sound";
  j6_project record;
  std::string why;
  if (read_project_file(*sound, &record, &why) != project_read::ok) return ::testing::AssertionFailure() << why;
  if (!song_to_midi(J6_PLUGIN_SONG, &record, song, &why)) return ::testing::AssertionFailure() << why;
  return ::testing::AssertionSuccess();
}

class PluginPreset : public ::testing::TestWithParam<std::tuple<std::string, uint32_t>> {};

TEST_P(PluginPreset, PlaysAsJ6playWithTheSound) {
  const auto [name, cycle] = GetParam();
  LilvState* preset = load_preset(name);
  ASSERT_NE(preset, nullptr) << "lilv cannot load " << preset_uri(name);

  // A fresh instance, as a host opens one to load a preset, with two
  // controls moved first: the preset sets every control and the sound.
  instance in(44100, cycle);
  in.controls[port_index("drive")] = 100;
  in.controls[port_index("upper_1")] = 8;
  restore_lilv_state(preset, in);
  // The preset's control values alone, without its state: the controls
  // hold every setting of the sound the song plays.
  instance by_controls(44100, cycle);
  lilv_state_emit_port_values(preset, set_port_value, &by_controls);
  lilv_state_free(preset);

  std::string sound;
  song_midi song;
  ASSERT_TRUE(sound_and_song(name, &sound, &song));
  const j6play_total want = run_j6play("--variant A --blocks 64 --project " + sound + " " + J6_PLUGIN_SONG);
  ASSERT_GT(want.frames, 0u) << "j6play did not play " << J6_PLUGIN_SONG << " with " << sound;
  const plugin_run got = play(in, song.events, want.frames, cycle);
  EXPECT_EQ(got.allocations, 0u);
  EXPECT_EQ(pcm_hash(got.pcm), want.pcm) << "preset " << name << " in cycles of " << cycle;
  EXPECT_EQ(pcm_hash(play(by_controls, song.events, want.frames, cycle).pcm), want.pcm)
      << "the controls of preset " << name << " alone, in cycles of " << cycle;
}

// The same preset with the timing control moved to sample-accurate after
// it is loaded plays as plain `j6play --project SOUND` does (the song's
// end marked as song_to_midi says).
TEST_P(PluginPreset, SampleAccuratePlaysAsPlainJ6playWithTheSound) {
  const auto [name, cycle] = GetParam();
  LilvState* preset = load_preset(name);
  ASSERT_NE(preset, nullptr) << "lilv cannot load " << preset_uri(name);
  instance in(44100, cycle);
  restore_lilv_state(preset, in);
  lilv_state_free(preset);
  in.run(0, {});
  in.controls[port_index("timing")] = 1;

  std::string sound;
  song_midi song;
  ASSERT_TRUE(sound_and_song(name, &sound, &song));

  const j6play_total want = run_j6play("--variant A --project " + sound + " " + J6_PLUGIN_SONG);
  ASSERT_GT(want.frames, 0u) << "j6play did not play " << J6_PLUGIN_SONG << " with " << sound;
  const plugin_run got = play(in, song.events, want.frames, cycle);
  EXPECT_EQ(got.latency, 256u);
  EXPECT_EQ(got.allocations, 0u);
  EXPECT_EQ(pcm_hash(got.pcm), want.pcm) << "preset " << name << " sample-accurate in cycles of " << cycle;
}

INSTANTIATE_TEST_SUITE_P(Examples, PluginPreset,
                         ::testing::Combine(::testing::Values("ballad", "jazz", "rock"), ::testing::Values(64u, 4096u)),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_cycle" + std::to_string(std::get<1>(info.param));
                         });

}  // namespace
