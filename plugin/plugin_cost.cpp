// Cost driver for the plugin's run(): loads the bundle with lilv, plays a
// score's MIDI (tests/plugin/notes.txt by default, its control moves
// included) in host cycles of CYCLE frames at 44100 Hz, and under callgrind
// collects inside the run() calls only (run with --collect-atstart=no).
//
// usage: plugin_cost BUNDLE_DIR SCORE CYCLE [TIMING [LAYOUT [QUIET]]]
//   TIMING  0 device blocks (the default), 1 sample-accurate
//   LAYOUT  row: the control floats side by side in port order, one array
//           (the default); apart: each in a record of its own, 64 bytes
//           apart, as a host that keeps a record per port has them
//   QUIET   1: collect only in quiet calls, which carry no MIDI event and
//           no control move, nor did the call before (whose events may
//           take effect at this call's first block start): the cost a
//           call has whatever the music does
// Prints "calls N frames F": what to divide the counts by (the calls and
// frames collected).
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/urid/urid.h>
#include <valgrind/callgrind.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plugin_score_midi.h"
#include "plugin_uri.h"

namespace {

std::map<std::string, LV2_URID> ids;
LV2_URID map_uri(LV2_URID_Map_Handle, const char* uri) {
  return ids.emplace(uri, static_cast<LV2_URID>(ids.size() + 1)).first->second;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: plugin_cost BUNDLE_DIR SCORE CYCLE [TIMING [LAYOUT [QUIET]]]\n");
    return 2;
  }
  const uint32_t cycle = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
  const float timing = argc > 4 ? static_cast<float>(std::atof(argv[4])) : 0.0f;
  const std::string layout = argc > 5 ? argv[5] : "row";
  const bool quiet_only = argc > 6 && std::string(argv[6]) == "1";
  if (layout != "row" && layout != "apart") {
    std::fprintf(stderr, "plugin_cost: LAYOUT is row or apart\n");
    return 2;
  }
  score_midi s;
  std::string why;
  if (cycle == 0 || !score_to_midi(argv[2], &s, &why)) {
    std::fprintf(stderr, "plugin_cost: %s\n", cycle == 0 ? "CYCLE must be 1 or more" : why.c_str());
    return 2;
  }

  LilvWorld* world = lilv_world_new();
  lilv_world_load_specifications(world);
  LilvNode* bundle = lilv_new_file_uri(world, nullptr, (std::string(argv[1]) + "/").c_str());
  lilv_world_load_bundle(world, bundle);
  LilvNode* uri = lilv_new_uri(world, J6_PLUGIN_URI);
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
  if (plugin == nullptr) {
    std::fprintf(stderr, "plugin_cost: no %s in %s\n", J6_PLUGIN_URI, argv[1]);
    return 1;
  }
  LV2_URID_Map map{nullptr, map_uri};
  LV2_Feature map_feature{LV2_URID__map, &map};
  const LV2_Feature* features[] = {&map_feature, nullptr};
  LilvInstance* in = lilv_plugin_instantiate(plugin, 44100, features);

  const uint32_t n = lilv_plugin_get_num_ports(plugin);
  std::vector<float> defaults(n);
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());
  // Port i's float: controls_at[i * stride].
  const size_t stride = layout == "row" ? 1 : 64 / sizeof(float);
  std::vector<float> controls_at(n * stride);
  const auto control = [&](size_t i) -> float& { return controls_at[i * stride]; };
  const auto index = [&](const char* symbol) {
    LilvNode* sym = lilv_new_string(world, symbol);
    const LilvPort* p = lilv_plugin_get_port_by_symbol(plugin, sym);
    lilv_node_free(sym);
    return p == nullptr ? -1 : static_cast<int>(lilv_port_get_index(plugin, p));
  };
  std::vector<float> left(cycle), right(cycle);
  float latency = 0;
  std::vector<uint64_t> midi(1 << 17);
  auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(midi.data());
  lilv_instance_connect_port(in, 0, seq);
  lilv_instance_connect_port(in, 1, left.data());
  lilv_instance_connect_port(in, 2, right.data());
  lilv_instance_connect_port(in, 3, &latency);
  for (uint32_t i = 4; i < n; ++i) {
    control(i) = defaults[i];
    lilv_instance_connect_port(in, i, &control(i));
  }
  if (const int t = index("timing"); t >= 0) control(t) = timing;
  lilv_instance_activate(in);
  const LV2_URID urid_sequence = map_uri(nullptr, LV2_ATOM__Sequence), urid_midi = map_uri(nullptr, LV2_MIDI__MidiEvent);

  uint64_t calls = 0, frames = 0;
  size_t next = 0, next_move = 0;
  bool busy_before = true;  // the first call sets the controls up
  for (uint64_t t = 0; t < s.frames;) {
    bool busy = false;
    for (; next_move < s.moves.size() && s.moves[next_move].frame <= t; ++next_move) {
      control(index(s.moves[next_move].symbol.c_str())) = s.moves[next_move].value;
      busy = true;
    }
    const uint32_t len = static_cast<uint32_t>(s.frames - t < cycle ? s.frames - t : cycle);
    seq->atom.type = urid_sequence;
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->body.unit = seq->body.pad = 0;
    for (; next < s.events.size() && s.events[next].frame < t + len; ++next) {
      auto* ev = reinterpret_cast<LV2_Atom_Event*>(reinterpret_cast<uint8_t*>(&seq->body) + seq->atom.size);
      ev->time.frames = static_cast<int64_t>(s.events[next].frame - t);
      ev->body.type = urid_midi;
      ev->body.size = s.events[next].size;
      std::memcpy(ev + 1, s.events[next].bytes, s.events[next].size);
      seq->atom.size += lv2_atom_pad_size(sizeof(LV2_Atom_Event) + s.events[next].size);
      busy = true;
    }
    const bool collect = !quiet_only || (!busy && !busy_before);
    if (collect) CALLGRIND_TOGGLE_COLLECT;
    lilv_instance_run(in, len);
    if (collect) {
      CALLGRIND_TOGGLE_COLLECT;
      ++calls;
      frames += len;
    }
    busy_before = busy;
    t += len;
  }
  std::printf("calls %" PRIu64 " frames %" PRIu64 "\n", calls, frames);
  lilv_instance_deactivate(in);
  lilv_instance_free(in);
  lilv_node_free(uri);
  lilv_node_free(bundle);
  lilv_world_free(world);
  return 0;
}
