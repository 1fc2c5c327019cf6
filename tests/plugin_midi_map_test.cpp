// The MIDI map file as the host chooses it: a patch:Set of the plugin's
// path parameter, read by the worker outside run() in the form `j6play
// --midi-map` reads, played from the next cycle on, kept with the state
// and read again when the state is restored; a refused file leaves the
// map as it was and says why in the host's log.
#include <unistd.h>

#include "plugin_lilv_host.h"

namespace {

const char* const kMapKey = J6_PLUGIN_URI "#midi_map";

std::string write_map(const char* name, const std::string& text) {
  const std::string path = ::testing::TempDir() + "plugin_map_" + std::to_string(getpid()) + "_" + name;
  std::ofstream(path) << text;
  return path;
}

j6_project record_after(instance& in) {
  j6_project p{};
  const state_value v = save_state(in).get("project");
  if (v.bytes.size() == sizeof(p)) std::memcpy(&p, v.bytes.data(), sizeof(p));
  return p;
}

// The default map gives controller 70 to the drive; this one to the key
// click, and plays channel 1 on the upper manual only.
constexpr const char* kClickMap = "notes 1 upper\ncc any 70 click\n";

TEST(PluginMidiMap, AChosenFileMapsTheControllersAndTheStateKeepsIt) {
  const std::string path = write_map("click", kClickMap);
  instance a(44100, 64);
  EXPECT_EQ(a.set_path(64, kMapKey, path), 0u) << "run() allocated";
  EXPECT_EQ(a.run(64, {{0, 3, {0xB0, 70, 127}}}), 0u);
  j6_project p = record_after(a);
  EXPECT_EQ(p.click, 100);
  EXPECT_EQ(p.drive, 22) << "the default map still moved the drive";

  // Saved with the path; restored into a fresh instance, the file is read
  // again: controller 70 still moves the click.
  saved_state saved = save_state(a);
  const state_value v = saved.get("midi_map");
  EXPECT_EQ(std::string(v.bytes.begin(), v.bytes.end()), path + '\0');
  EXPECT_EQ(v.type, the_host().map.map(the_host().map.handle, LV2_ATOM__Path));
  instance b(44100, 64);
  ASSERT_EQ(restore_state(b, saved), LV2_STATE_SUCCESS);
  b.run(64, {{0, 3, {0xB0, 70, 0}}});
  p = record_after(b);
  EXPECT_EQ(p.click, 0);
  EXPECT_EQ(p.drive, 22);

  // A state without the path plays the default map again.
  saved.values.erase(saved_state::urid("midi_map"));
  ASSERT_EQ(restore_state(b, saved), LV2_STATE_SUCCESS);
  b.run(64, {{0, 3, {0xB0, 70, 0}}});
  EXPECT_EQ(record_after(b).drive, 0);
  std::remove(path.c_str());
}

TEST(PluginMidiMap, ARefusedFileLeavesTheMapAndTheLogSaysWhy) {
  const std::string good = write_map("good", kClickMap);
  const std::string bad = write_map("bad", "notes 1 upper\ncc any 70 nothing_of_ours\n");
  instance a(44100, 64);
  a.set_path(64, kMapKey, good);
  const struct {
    std::string path;
    const char* why;
  } refused[] = {{bad, ":2: "}, {good + ".missing", "No such file"}, {::testing::TempDir(), "directory"}, {"-", "file"}};
  for (const auto& r : refused) {
    a.services.log.clear();
    a.set_path(64, kMapKey, r.path);
    EXPECT_NE(a.services.log.find("MIDI map refused"), std::string::npos) << r.path << ": '" << a.services.log << "'";
    EXPECT_NE(a.services.log.find(r.why), std::string::npos) << r.path << ": '" << a.services.log << "'";
  }
  a.run(64, {{0, 3, {0xB0, 70, 127}}});
  EXPECT_EQ(record_after(a).click, 100) << "a refused file changed the map";
  const state_value v = save_state(a).get("midi_map");
  EXPECT_EQ(std::string(v.bytes.begin(), v.bytes.end()), good + '\0');

  // A saved path whose file is gone: the sound restores, with the default
  // map and a warning.
  saved_state saved = save_state(a);
  std::remove(good.c_str());
  instance b(44100, 64);
  ASSERT_EQ(restore_state(b, saved), LV2_STATE_SUCCESS);
  EXPECT_NE(b.services.log.find("default map plays"), std::string::npos) << b.services.log;
  b.run(64, {{0, 3, {0xB0, 70, 127}}});
  EXPECT_EQ(record_after(b).drive, 100);
  std::remove(bad.c_str());
}

// A note held on a channel the new map silences ends when the map changes:
// its note-off would no longer reach it.
TEST(PluginMidiMap, ANoteOnAChannelTheNewMapSilencesEnds) {
  const std::string path = write_map("silent", "notes 2 lower\n");
  instance a(44100, 4096);
  a.run(4096, {{0, 3, {0x90, 60, 100}}});
  a.set_path(4096, kMapKey, path);
  for (int i = 0; i < 30; ++i) a.run(4096, {{0, 3, {0x80, 60, 0}}});
  uint64_t sounding = 0;
  for (uint32_t i = 0; i < 4096; ++i) sounding += a.left[i] != 0.0f || a.right[i] != 0.0f;
  EXPECT_EQ(sounding, 0u) << "the note still sounds";
  std::remove(path.c_str());
}

}  // namespace
