// The host side of the plugin tests: lilv loads the bundle from the build
// directory, an instance gets its port buffers, a score's MIDI is played
// through it in host cycles, and j6play is run for what it must match.
// Every run() call is watched by an allocation hook.
#pragma once

#include <gtest/gtest.h>
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/log/log.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/port-groups/port-groups.h>
#include <lv2/presets/presets.h>
#include <lv2/state/state.h>
#include <lv2/units/units.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>
#include <samplerate.h>

#include <cstdarg>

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
    // The plugin and its factory presets, as a host finds them in its LV2 folders.
    for (const char* dir : {J6_PLUGIN_BUNDLE_DIR "/", J6_PRESET_BUNDLE_DIR "/"}) {
      LilvNode* bundle = lilv_new_file_uri(world, nullptr, dir);
      lilv_world_load_bundle(world, bundle);
      lilv_node_free(bundle);
    }
    LilvNode* uri = lilv_new_uri(world, J6_PLUGIN_URI);
    plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri);
    lilv_node_free(uri);
  }
  ~host() { lilv_world_free(world); }
};

inline host& the_host() {
  static host h;
  return h;
}

// The index of the port with this symbol, or -1.
inline int port_index(const char* symbol) {
  LilvNode* sym = lilv_new_string(the_host().world, symbol);
  const LilvPort* port = lilv_plugin_get_port_by_symbol(the_host().plugin, sym);
  lilv_node_free(sym);
  return port == nullptr ? -1 : static_cast<int>(lilv_port_get_index(the_host().plugin, port));
}

// What the plugin told the host's log, and the work it scheduled, per
// instance: the instance's own log and worker features point here.  Work
// is carried out after run() returns, as a host's worker thread would.
struct host_services {
  std::string log;
  struct request {
    uint32_t size;
    uint8_t data[4 + 4096];  // the plugin's largest: a MIDI map path
  };
  request pending[16];  // fixed: scheduling must not allocate inside run()
  uint32_t pending_count = 0;
  uint32_t responses = 0;  // the worker's answers, for work_response
  bool worker = true;  // offer the worker feature

  static int vprintf(LV2_Log_Handle h, LV2_URID, const char* fmt, va_list ap) {
    char buf[1024];
    const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
    static_cast<host_services*>(h)->log += buf;
    return n;
  }
  static int printf(LV2_Log_Handle h, LV2_URID type, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int n = vprintf(h, type, fmt, ap);
    va_end(ap);
    return n;
  }
  static LV2_Worker_Status schedule(LV2_Worker_Schedule_Handle h, uint32_t size, const void* data) {
    auto* s = static_cast<host_services*>(h);
    if (s->pending_count == 16 || size > sizeof(request::data)) return LV2_WORKER_ERR_NO_SPACE;
    s->pending[s->pending_count].size = size;
    std::memcpy(s->pending[s->pending_count].data, data, size);
    ++s->pending_count;
    return LV2_WORKER_SUCCESS;
  }
  static LV2_Worker_Status respond(LV2_Worker_Respond_Handle h, uint32_t, const void*) {
    ++static_cast<host_services*>(h)->responses;
    return LV2_WORKER_SUCCESS;
  }
};

// One instance with its port buffers.  Controls start at their defaults.
struct instance {
  host_services services;
  LV2_Log_Log log{&services, host_services::printf, host_services::vprintf};
  LV2_Worker_Schedule schedule{&services, host_services::schedule};
  LV2_Feature log_feature{LV2_LOG__log, &log};
  LV2_Feature schedule_feature{LV2_WORKER__schedule, &schedule};
  const LV2_Feature* features[4] = {nullptr, nullptr, nullptr, nullptr};
  LilvInstance* inst = nullptr;
  std::vector<float> controls;
  std::vector<float> defaults;  // each control's default, as the bundle says
  float latency = -1;
  std::vector<float> left, right;
  std::vector<uint64_t> midi_words = std::vector<uint64_t>(1 << 17);  // 1 MiB of atom sequence
  uint8_t* midi = reinterpret_cast<uint8_t*>(midi_words.data());
  uint32_t urid_sequence = 0, urid_midi = 0;

  // `timing`: the timing control's value, 0 device blocks, 1 sample-accurate.
  // `worker`: whether the host offers the worker feature.
  instance(double rate, uint32_t max_cycle, int timing = 0, bool worker = true) : left(max_cycle), right(max_cycle) {
    host& h = the_host();
    features[0] = &h.map_feature;
    features[1] = &log_feature;
    if (worker) features[2] = &schedule_feature;
    inst = lilv_plugin_instantiate(h.plugin, rate, features);
    const uint32_t n = lilv_plugin_get_num_ports(h.plugin);
    controls.assign(n, 0.0f);
    defaults.assign(n, 0.0f);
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

  // Moves control `port`'s float out of the row into a place of its own
  // (hosts keep the floats as they like); set_control writes it there from
  // then on, and the row keeps the float the port had when it moved out,
  // as a host leaves it: the plugin must no longer read it.  Every port
  // moved, each 64 bytes from the next, is a host that keeps a record per
  // port.
  std::vector<float> elsewhere = std::vector<float>(16 * 128);
  std::vector<bool> out_of_row = std::vector<bool>(128);
  void move_out(uint32_t port) {
    out_of_row[port] = true;
    elsewhere[16 * port] = controls[port];
    lilv_instance_connect_port(inst, port, &elsewhere[16 * port]);
  }
  void set_control(uint32_t port, float value) {
    (out_of_row[port] ? elsewhere[16 * port] : controls[port]) = value;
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
    return run_input(frames);
  }

  // run() over the input already in place, the allocations inside it
  // counted, then the work it scheduled.
  uint64_t run_input(uint32_t frames) {
    uint64_t allocations = 0;
    {
      alloc_watch watch;
      lilv_instance_run(inst, frames);
      allocations = watch.count();
    }
    do_work();
    return allocations;
  }

  // The work run() scheduled, carried out now, and the worker's answers
  // handed back before the next run() (the plugin's answers carry no data).
  void do_work() {
    const auto* iface =
        static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(inst, LV2_WORKER__interface));
    for (uint32_t i = 0; i < services.pending_count; ++i)
      if (iface != nullptr)
        iface->work(lilv_instance_get_handle(inst), host_services::respond, &services, services.pending[i].size,
                    services.pending[i].data);
    services.pending_count = 0;
    for (; services.responses > 0; --services.responses)
      if (iface != nullptr) iface->work_response(lilv_instance_get_handle(inst), 0, nullptr);
  }

  // One cycle whose input is a patch:Set of the parameter `key` to the
  // path `path`, built with the atom forge as a host's UI sends it.
  uint64_t set_path(uint32_t frames, const char* key, const std::string& path) {
    host& h = the_host();
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &h.map);
    lv2_atom_forge_set_buffer(&forge, midi, midi_words.size() * sizeof(uint64_t));
    LV2_Atom_Forge_Frame seq_frame, obj_frame;
    lv2_atom_forge_sequence_head(&forge, &seq_frame, 0);
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &obj_frame, 0, h.map.map(h.map.handle, LV2_PATCH__Set));
    lv2_atom_forge_key(&forge, h.map.map(h.map.handle, LV2_PATCH__property));
    lv2_atom_forge_urid(&forge, h.map.map(h.map.handle, key));
    lv2_atom_forge_key(&forge, h.map.map(h.map.handle, LV2_PATCH__value));
    lv2_atom_forge_path(&forge, path.c_str(), static_cast<uint32_t>(path.size()));
    lv2_atom_forge_pop(&forge, &obj_frame);
    lv2_atom_forge_pop(&forge, &seq_frame);
    return run_input(frames);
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
inline plugin_run play(instance& in, const std::vector<timed_midi>& events, uint64_t frames, uint32_t cycle,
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
      in.set_control(static_cast<uint32_t>(i), moves[next_move].value);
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
inline uint64_t pcm_hash(const std::vector<int16_t>& pcm) {
  std::vector<uint8_t> bytes(2 * pcm.size());
  wav_samples_le(pcm.data(), pcm.size(), bytes.data());
  return fnv1a64(kFnv64Basis, bytes.data(), bytes.size());
}

// j6play's closing line for `args`: frames and the PCM hash.
struct j6play_total {
  uint64_t frames = 0;
  uint64_t pcm = 0;
};
inline j6play_total run_j6play(const std::string& args) {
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
inline constexpr timing_case kTimings[] = {{0, "blocks", "--variant A --blocks 64 ", 0},
                                    {1, "sampleaccurate", "--variant A ", 256}};
inline void PrintTo(const timing_case& t, std::ostream* os) { *os << t.name; }

// ---- the state, as a host keeps it between save and restore ------------------------

struct state_value {
  std::vector<uint8_t> bytes;
  uint32_t type = 0, flags = 0;
};
struct saved_state {
  std::map<uint32_t, state_value> values;  // by key
  // The value under J6_PLUGIN_URI "#name", or an empty one.
  state_value get(const char* name) const {
    const auto it = values.find(urid(name));
    return it == values.end() ? state_value{} : it->second;
  }
  static uint32_t urid(const char* name) {
    const std::string uri = std::string(J6_PLUGIN_URI) + "#" + name;
    return the_host().map.map(the_host().map.handle, uri.c_str());
  }
};
inline LV2_State_Status store_into(LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type,
                                   uint32_t flags) {
  auto* s = static_cast<saved_state*>(h);
  state_value& v = s->values[key];
  v.bytes.assign(static_cast<const uint8_t*>(value), static_cast<const uint8_t*>(value) + size);
  v.type = type;
  v.flags = flags;
  return LV2_STATE_SUCCESS;
}
inline const void* retrieve_from(LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
  auto* s = static_cast<saved_state*>(h);
  const auto it = s->values.find(key);
  if (it == s->values.end()) return nullptr;
  *size = it->second.bytes.size();
  *type = it->second.type;
  *flags = it->second.flags;
  return it->second.bytes.data();
}
inline saved_state save_state(instance& in) {
  saved_state s;
  EXPECT_EQ(in.state()->save(lilv_instance_get_handle(in.inst), store_into, &s, 0, nullptr), LV2_STATE_SUCCESS);
  return s;
}
inline LV2_State_Status restore_state(instance& in, saved_state& s) {
  return in.state()->restore(lilv_instance_get_handle(in.inst), retrieve_from, &s, 0, nullptr);
}

// Restores a state lilv read (a saved file, a preset) as a host does: the
// control values it holds into the instance's ports, then the plugin's own.
inline void set_port_value(const char* symbol, void* user, const void* value, uint32_t size, uint32_t) {
  auto* to = static_cast<instance*>(user);
  const int i = port_index(symbol);
  if (i >= 4 && size == sizeof(float)) std::memcpy(&to->controls[i], value, sizeof(float));
}
inline void restore_lilv_state(const LilvState* state, instance& in) {
  lilv_state_restore(state, in.inst, set_port_value, &in, 0, nullptr);
}
