// The LV2 instrument: MIDI in, the engine's stereo out, a control port per
// player-facing setting, and the whole sound saved through the state
// extension: the 124-byte project record, and the SAFE voicing, the master
// level and the timing, which the record does not hold.
//
// Real-time rules for run(): everything is allocated in instantiate; run
// takes no lock, does no file or console I/O and calls nothing that may
// allocate.  Control ports are read at the start of a cycle and take
// effect on its first frame (on the timeline, see timeline.h); on device
// blocks only cycles in which a block starts read them, which gives the
// same sound: a control acts at the next block start in either case.
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/log/log.h>
#include <lv2/log/logger.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "input_file.h"
#include "midi_map_text.h"
#include "plugin_uri.h"
#include "ports.h"
#include "rate_bridge.h"
#include "timeline.h"

namespace {

// The whole sound the state keeps: the project record and what it does not
// hold, the SAFE voicing, the master level and the timing.
struct plugin_sound {
  j6_project project;
  uint32_t safe;        // 0 or 1
  uint32_t master_q15;  // 0..32767
  uint32_t timing;      // plugin_timing
};
static_assert(sizeof(plugin_sound) % 4 == 0);

// The sound as last captured by run() or restore(), for save(), which
// hosts may call from another thread while run() goes on.  A sequence
// lock: odd while being written, readers retry.
struct sound_snapshot {
  std::atomic<uint32_t> seq{0};
  std::atomic<uint32_t> words[sizeof(plugin_sound) / 4];
};

struct organ {
  plugin_core core;
  rate_bridge bridge;
  sound_snapshot snapshot;
  uint64_t host_time;  // host frames run so far

  const LV2_Atom_Sequence* midi_in;
  float* out_left;
  float* out_right;
  float* latency;
  // A control port the host has not connected reads from its own float,
  // which holds the value last read: it never moves.
  const float* control[J6_PORT_COUNT];
  float unconnected[J6_PORT_COUNT];
  int32_t seen[J6_PORT_COUNT];         // the control values last applied
  uint32_t seen_bits[J6_PORT_COUNT];   // the float each port held when last read, as bits
  // The controls' floats when they lie side by side in port order, as
  // many hosts keep them (one float array for all ports): one comparison
  // of the whole row with seen_bits then tells whether any moved.  Null
  // when they lie apart.
  const float* control_row;
  bool adopt_controls;    // after a restore: take the ports as they are

  j6_project power_on;  // the record of the sound after j6_reset

  // Dropped events reach the host's log outside run(): run() hands the
  // count to the worker when the host has one, and every non-real-time
  // call (activate, deactivate, save, restore) reports what is new.
  LV2_Log_Logger logger;
  const LV2_Worker_Schedule* schedule;
  uint32_t drops_handed;              // run(): the count last handed on
  std::atomic<uint32_t> drops_seen;   // run(): the count it last saw
  std::atomic<uint32_t> drops_logged; // the count the log has been told

  // The MIDI map file the host chose (the path parameter #midi_map, saved
  // with the state), "" for the default map.  A patch:Set in run() hands
  // the path to the worker, which reads the file into loaded_map; run()
  // takes the map over at the end of the cycle in which the worker
  // answers.  map_path is the worker's, save's and restore's, under
  // map_lock: run() never touches it.
  std::mutex map_lock;
  std::string map_path;
  midi_map loaded_map;
  std::atomic<bool> map_loaded{false};  // loaded_map waits for run()

  LV2_URID urid_midi_event;
  LV2_URID urid_object;
  LV2_URID urid_urid;
  LV2_URID urid_path;
  LV2_URID urid_patch_set;
  LV2_URID urid_patch_property;
  LV2_URID urid_patch_value;
  LV2_URID urid_midi_map;
  LV2_URID urid_chunk;
  LV2_URID urid_int;
  LV2_URID urid_project;
  LV2_URID urid_safe;
  LV2_URID urid_master;
  LV2_URID urid_timing;
};

plugin_sound capture_sound(const organ* o) {
  plugin_sound s;
  j6_project_capture(&s.project, &o->core.perf, &o->core.engine);
  s.safe = o->core.engine.safe;
  s.master_q15 = o->core.master.target_q15;
  s.timing = static_cast<uint32_t>(o->core.timing);
  return s;
}

// What run() hands the worker.
struct work_message {
  uint32_t kind;  // kWorkDrops
  uint32_t value;
};
constexpr uint32_t kWorkDrops = 1;
// A map file to read: kWorkMap, then the path and its NUL.
constexpr uint32_t kWorkMap = 2;
constexpr uint32_t kMaxPathBytes = 4096;

// A map is a page of text; a megabyte is far more than any needs.
constexpr size_t kMapMaxBytes = 1 << 20;

// Reads and parses a MIDI map file, in the form `j6play --midi-map` reads.
// Not in run(): it allocates and reads a file.
bool read_map_file(const std::string& path, midi_map* out, std::string* why) {
  if (path.empty() || path == "-") {
    *why = "a MIDI map must be a file";
    return false;
  }
  std::string text;
  if (read_input(path, kMapMaxBytes, &text, why) != input_read::ok) return false;
  text_error err;
  if (parse_midi_map(text, out, &err)) return true;
  *why = input_name(path) + ":" + std::to_string(err.line) + ": " + err.reason;
  return false;
}

// Logs the events dropped since the last report, up to `seen`.  Any
// thread but the audio thread.
void report_drops(organ* o, uint32_t seen) {
  const uint32_t before = o->drops_logged.exchange(seen);
  if (seen == before) return;
  lv2_log_warning(&o->logger,
                  "j6 organ: %u MIDI events dropped (%u so far): more arrived within %u frames than its queue "
                  "holds; note-offs, all notes off and panic were kept\n",
                  seen - before, seen, J6_PLUGIN_PIECE);
}
void report_drops(organ* o) { report_drops(o, o->drops_seen.load(std::memory_order_relaxed)); }

void publish(organ* o) {
  const plugin_sound sound = capture_sound(o);
  uint32_t w[sizeof(sound) / 4];
  std::memcpy(w, &sound, sizeof(sound));
  const uint32_t s = o->snapshot.seq.load(std::memory_order_relaxed);
  o->snapshot.seq.store(s + 1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_release);
  for (size_t i = 0; i < sizeof(w) / 4; ++i) o->snapshot.words[i].store(w[i], std::memory_order_relaxed);
  o->snapshot.seq.store(s + 2, std::memory_order_release);
}

void read_snapshot(const organ* o, plugin_sound* p) {
  uint32_t w[sizeof(*p) / 4];
  for (;;) {
    const uint32_t s1 = o->snapshot.seq.load(std::memory_order_acquire);
    if (s1 & 1) continue;
    for (size_t i = 0; i < sizeof(*p) / 4; ++i) w[i] = o->snapshot.words[i].load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (o->snapshot.seq.load(std::memory_order_relaxed) == s1) break;
  }
  std::memcpy(p, w, sizeof(*p));
}

// The control values last read are the power-on sound's: a port that says
// anything else acts at the next read.  `o->core` must be at power-on.
void ports_at_power_on(organ* o) {
  for (uint32_t i = J6_PORT_FIRST_CONTROL; i < J6_PORT_COUNT; ++i) {
    const float def = port_default(plugin_ports[i], o->core.engine);
    o->seen[i] = port_value(plugin_ports[i], def);
    std::memcpy(&o->seen_bits[i], &def, sizeof(def));
  }
  o->adopt_controls = false;
}

// Whether the control ports' floats lie side by side in port order.
// Compares addresses only: no allocation, fit for connect_port at any time.
void find_control_row(organ* o) {
  const float* first = o->control[J6_PORT_FIRST_CONTROL];
  for (uint32_t i = J6_PORT_FIRST_CONTROL + 1; i < J6_PORT_COUNT; ++i)
    if (o->control[i] != first + (i - J6_PORT_FIRST_CONTROL)) {
      o->control_row = nullptr;
      return;
    }
  o->control_row = first;
}

// The data of the host feature `uri`, or null when the host lacks it.
void* feature(const LV2_Feature* const* features, const char* uri) {
  for (int i = 0; features != nullptr && features[i] != nullptr; ++i)
    if (std::strcmp(features[i]->URI, uri) == 0) return features[i]->data;
  return nullptr;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
  const auto* map = static_cast<const LV2_URID_Map*>(feature(features, LV2_URID__map));
  auto* log = static_cast<LV2_Log_Log*>(feature(features, LV2_LOG__log));
  const auto* schedule = static_cast<const LV2_Worker_Schedule*>(feature(features, LV2_WORKER__schedule));
  if (map == nullptr) return nullptr;

  auto* o = new (std::nothrow) organ();
  if (o == nullptr) return nullptr;
  if (!bridge_open(&o->bridge, rate, 0)) {
    delete o;
    return nullptr;
  }
  core_init(&o->core);
  ports_at_power_on(o);
  for (uint32_t i = J6_PORT_FIRST_CONTROL; i < J6_PORT_COUNT; ++i) {
    o->unconnected[i] = port_default(plugin_ports[i], o->core.engine);
    o->control[i] = &o->unconnected[i];
  }
  find_control_row(o);
  lv2_log_logger_init(&o->logger, const_cast<LV2_URID_Map*>(map), log);
  o->schedule = schedule;
  o->urid_midi_event = map->map(map->handle, LV2_MIDI__MidiEvent);
  o->urid_object = map->map(map->handle, LV2_ATOM__Object);
  o->urid_urid = map->map(map->handle, LV2_ATOM__URID);
  o->urid_path = map->map(map->handle, LV2_ATOM__Path);
  o->urid_patch_set = map->map(map->handle, LV2_PATCH__Set);
  o->urid_patch_property = map->map(map->handle, LV2_PATCH__property);
  o->urid_patch_value = map->map(map->handle, LV2_PATCH__value);
  o->urid_midi_map = map->map(map->handle, J6_PLUGIN_URI "#midi_map");
  o->urid_chunk = map->map(map->handle, LV2_ATOM__Chunk);
  o->urid_int = map->map(map->handle, LV2_ATOM__Int);
  o->urid_project = map->map(map->handle, J6_PLUGIN_URI "#project");
  o->urid_safe = map->map(map->handle, J6_PLUGIN_URI "#safe");
  o->urid_master = map->map(map->handle, J6_PLUGIN_URI "#master");
  o->urid_timing = map->map(map->handle, J6_PLUGIN_URI "#timing");
  j6_project_capture(&o->power_on, &o->core.perf, &o->core.engine);
  publish(o);
  return o;
}

void connect_port(LV2_Handle h, uint32_t port, void* data) {
  auto* o = static_cast<organ*>(h);
  switch (port) {
    case J6_PORT_MIDI:
      o->midi_in = static_cast<const LV2_Atom_Sequence*>(data);
      break;
    case J6_PORT_OUT_LEFT:
      o->out_left = static_cast<float*>(data);
      break;
    case J6_PORT_OUT_RIGHT:
      o->out_right = static_cast<float*>(data);
      break;
    case J6_PORT_LATENCY:
      o->latency = static_cast<float*>(data);
      break;
    default:
      if (port >= J6_PORT_COUNT) break;
      if (data == nullptr) {
        std::memcpy(&o->unconnected[port], &o->seen_bits[port], sizeof(float));
        data = &o->unconnected[port];
      }
      o->control[port] = static_cast<const float*>(data);
      find_control_row(o);
      break;
  }
}

// The timeline from its start, as on activation.  Real-time safe: a new
// timing chosen inside run() restarts it too.
void restart(organ* o) {
  core_restart(&o->core);
  bridge_restart(&o->bridge, core_delay(&o->core));
  o->host_time = 0;
}

void activate(LV2_Handle h) {
  auto* o = static_cast<organ*>(h);
  report_drops(o);
  restart(o);
}

// A new timing starts the timeline again, as activation does: the two
// timings place the output differently against the input.
void set_timing(organ* o, int32_t timing) {
  o->core.timing = timing == 1 ? plugin_timing::sample_accurate : plugin_timing::blocks;
  o->seen[J6_PORT_TIMING] = timing;
  restart(o);
}

// A control whose float is no longer the one last read, as bits: queued
// at `frame` when its integer value changed.
[[gnu::cold]] void control_moved(organ* o, uint32_t i, uint32_t bits, uint64_t frame) {
  float f;
  std::memcpy(&f, &bits, sizeof(f));
  const int32_t v = port_value(plugin_ports[i], f);
  if (v != o->seen[i] && !core_queue_port(&o->core, frame, i, v)) return;  // the queue is full: read again next time
  o->seen[i] = v;
  o->seen_bits[i] = bits;
}

// Queues the controls that moved since they were last read, at `frame`.
// A port whose float is bit for bit the one last read is passed over
// without converting it: the common case, and the cheap one, one load and
// one comparison a port, or one comparison of the whole row when the host
// keeps the floats side by side.  After a restore the ports are taken as
// they are.
void read_controls(organ* o, uint64_t frame) {
  if (o->adopt_controls) {
    for (uint32_t i = J6_PORT_FIRST_CONTROL; i < J6_PORT_COUNT; ++i) {
      if (i == J6_PORT_TIMING) continue;  // read on its own
      std::memcpy(&o->seen_bits[i], o->control[i], sizeof(float));
      o->seen[i] = port_value(plugin_ports[i], *o->control[i]);
    }
    o->adopt_controls = false;
    return;
  }
  // The timing is read on its own at the start of run(), which leaves its
  // bits as last read: this loop passes it over, and the row compares equal
  // there.
  if (o->control_row != nullptr &&
      std::memcmp(o->control_row, o->seen_bits + J6_PORT_FIRST_CONTROL,
                  sizeof(float) * (J6_PORT_COUNT - J6_PORT_FIRST_CONTROL)) == 0)
    return;
  const float* const* port = o->control + J6_PORT_FIRST_CONTROL;
  const uint32_t* seen = o->seen_bits + J6_PORT_FIRST_CONTROL;
  // GCC only: clang cannot unroll this loop as asked (its call stays in
  // the loop) and warns, which -Werror makes an error; it unrolls as it sees fit.
#if !defined(__clang__)
#pragma GCC unroll 8
#endif
  for (uint32_t k = 0; k < J6_PORT_COUNT - J6_PORT_FIRST_CONTROL; ++k) {
    uint32_t bits;
    std::memcpy(&bits, port[k], sizeof(bits));
    if (bits != seen[k]) [[unlikely]]
      control_moved(o, J6_PORT_FIRST_CONTROL + k, bits, frame);
  }
}

// The cycle frame an event is taken at: its own time, moved to the
// nearest frame that keeps the sequence order (not before `last`) and the
// cycle (not past `frames` - 1) when a host sends it outside either.
uint32_t event_frame(const LV2_Atom_Event* ev, uint32_t last, uint32_t frames) {
  const int64_t t = ev->time.frames;
  if (t < static_cast<int64_t>(last)) return last;
  if (t >= static_cast<int64_t>(frames)) return frames - 1;
  return static_cast<uint32_t>(t);
}

// A patch:Set of the MIDI map file: its path goes to the worker, which
// reads the file (without a worker the host cannot choose a map).
void set_parameter(organ* o, const LV2_Atom_Event* ev) {
  if (ev->body.size < sizeof(LV2_Atom_Object_Body) || o->schedule == nullptr) return;
  const auto* obj = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
  if (obj->body.otype != o->urid_patch_set) return;
  const LV2_Atom* property = nullptr;
  const LV2_Atom* value = nullptr;
  lv2_atom_object_get(obj, o->urid_patch_property, &property, o->urid_patch_value, &value, 0);
  if (property == nullptr || value == nullptr || property->type != o->urid_urid ||
      property->size != sizeof(LV2_URID) || reinterpret_cast<const LV2_Atom_URID*>(property)->body != o->urid_midi_map)
    return;
  // The value must lie inside the object and be a NUL-terminated path.
  const auto* end = reinterpret_cast<const uint8_t*>(&ev->body) + sizeof(LV2_Atom) + ev->body.size;
  const auto* text = static_cast<const char*>(LV2_ATOM_BODY_CONST(value));
  if (value->type != o->urid_path || value->size < 2 || value->size > kMaxPathBytes ||
      reinterpret_cast<const uint8_t*>(text) + value->size > end || text[value->size - 1] != '\0')
    return;
  uint8_t message[sizeof(uint32_t) + kMaxPathBytes];
  std::memcpy(message, &kWorkMap, sizeof(uint32_t));
  std::memcpy(message + sizeof(uint32_t), text, value->size);
  o->schedule->schedule_work(o->schedule->handle, static_cast<uint32_t>(sizeof(uint32_t) + value->size), message);
}

void run(LV2_Handle h, uint32_t frames) {
  auto* o = static_cast<organ*>(h);
  if (const float* t = o->control[J6_PORT_TIMING]; t != nullptr) {
    uint32_t bits;
    std::memcpy(&bits, t, sizeof(bits));
    if (bits != o->seen_bits[J6_PORT_TIMING] || o->adopt_controls) {
      o->seen_bits[J6_PORT_TIMING] = bits;
      const int32_t v = port_value(plugin_ports[J6_PORT_TIMING], *t);
      if (o->adopt_controls) o->seen[J6_PORT_TIMING] = v;
      else if (v != o->seen[J6_PORT_TIMING]) set_timing(o, v);
    }
  }
  if (o->latency != nullptr) *o->latency = static_cast<float>(o->bridge.latency);
  const uint64_t cycle_start = bridge_engine_frame(&o->bridge, o->host_time);
  if (o->core.timing == plugin_timing::sample_accurate ||
      o->core.rendered < bridge_engine_frame(&o->bridge, o->host_time + frames) || o->adopt_controls)
    read_controls(o, cycle_start);

  const LV2_Atom_Event* ev = nullptr;
  if (o->midi_in != nullptr && o->midi_in->atom.size >= sizeof(LV2_Atom_Sequence_Body))
    ev = lv2_atom_sequence_begin(&o->midi_in->body);
  auto more = [&] { return ev != nullptr && !lv2_atom_sequence_is_end(&o->midi_in->body, o->midi_in->atom.size, ev); };

  // The cycle in pieces the timeline can take at once, each piece's events
  // queued before it is rendered.
  uint32_t last = 0;
  for (uint32_t p0 = 0; p0 < frames; p0 += o->bridge.piece) {
    const uint32_t p1 = frames - p0 > o->bridge.piece ? p0 + o->bridge.piece : frames;
    for (; more(); ev = lv2_atom_sequence_next(ev)) {
      const uint32_t at = event_frame(ev, last, frames);
      if (at >= p1) break;
      last = at;
      if (ev->body.type == o->urid_object) {
        set_parameter(o, ev);
        continue;
      }
      if (ev->body.type != o->urid_midi_event) continue;
      core_queue_midi(&o->core, bridge_engine_frame(&o->bridge, o->host_time + at),
                      static_cast<const uint8_t*>(LV2_ATOM_BODY_CONST(&ev->body)), ev->body.size);
    }
    core_advance(&o->core, bridge_engine_frame(&o->bridge, o->host_time + p1));
    if (o->out_left != nullptr && o->out_right != nullptr)
      bridge_output(&o->bridge, &o->core, o->host_time + p0, p1 - p0, o->out_left + p0, o->out_right + p0);
  }
  o->host_time += frames;
  if (o->core.events_dropped != o->drops_handed) {
    o->drops_seen.store(o->core.events_dropped, std::memory_order_relaxed);
    const work_message m{kWorkDrops, o->core.events_dropped};
    if (o->schedule == nullptr || o->schedule->schedule_work(o->schedule->handle, sizeof(m), &m) == LV2_WORKER_SUCCESS)
      o->drops_handed = o->core.events_dropped;
  }
  if (o->core.changed) {
    o->core.changed = false;
    publish(o);
  }
}

void deactivate(LV2_Handle h) { report_drops(static_cast<organ*>(h)); }

// The worker: logs dropped events, reads a MIDI map file the host chose.
LV2_Worker_Status work(LV2_Handle h, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data) {
  auto* o = static_cast<organ*>(h);
  uint32_t kind = 0;
  if (size < sizeof(kind)) return LV2_WORKER_ERR_UNKNOWN;
  std::memcpy(&kind, data, sizeof(kind));
  if (kind == kWorkDrops && size == sizeof(work_message)) {
    work_message m;
    std::memcpy(&m, data, sizeof(m));
    report_drops(o, m.value);
    return LV2_WORKER_SUCCESS;
  }
  if (kind != kWorkMap || size < sizeof(kind) + 2) return LV2_WORKER_ERR_UNKNOWN;
  const std::string path(static_cast<const char*>(data) + sizeof(kind), size - sizeof(kind) - 1);
  midi_map map;
  std::string why;
  const bool ok = read_map_file(path, &map, &why);
  if (ok) {
    // run() takes one map at a time: wait until it has the last one.
    while (o->map_loaded.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    o->loaded_map = map;
    o->map_loaded.store(true, std::memory_order_release);
    {
      const std::lock_guard<std::mutex> lock(o->map_lock);
      o->map_path = path;
    }
    respond(handle, sizeof(kind), &kind);
  } else {
    lv2_log_warning(&o->logger, "j6 organ: MIDI map refused, the map stays as it was: %s\n", why.c_str());
  }
  return LV2_WORKER_SUCCESS;
}

// In run()'s context, after the cycle: the map the worker read takes over.
LV2_Worker_Status work_response(LV2_Handle h, uint32_t, const void*) {
  auto* o = static_cast<organ*>(h);
  if (o->map_loaded.load(std::memory_order_acquire)) {
    core_set_map(&o->core, &o->loaded_map);
    o->map_loaded.store(false, std::memory_order_release);
  }
  return LV2_WORKER_SUCCESS;
}

void cleanup(LV2_Handle h) {
  auto* o = static_cast<organ*>(h);
  bridge_close(&o->bridge);
  delete o;
}

LV2_State_Status save(LV2_Handle h, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const* features) {
  auto* o = static_cast<organ*>(h);
  report_drops(o);
  plugin_sound sound;
  read_snapshot(o, &sound);
  const uint32_t flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
  const struct {
    LV2_URID key;
    const uint32_t* value;
  } words[] = {{o->urid_safe, &sound.safe}, {o->urid_master, &sound.master_q15}, {o->urid_timing, &sound.timing}};
  LV2_State_Status st = store(handle, o->urid_project, &sound.project, sizeof(sound.project), o->urid_chunk, flags);
  for (const auto& w : words)
    if (st == LV2_STATE_SUCCESS) st = store(handle, w.key, w.value, sizeof(int32_t), o->urid_int, flags);
  std::string path;
  {
    const std::lock_guard<std::mutex> lock(o->map_lock);
    path = o->map_path;
  }
  if (st != LV2_STATE_SUCCESS || path.empty()) return st;
  // The host's own form of the path when it offers one (a session copied
  // elsewhere finds its files again), else the path itself.
  const auto* map_path = static_cast<const LV2_State_Map_Path*>(feature(features, LV2_STATE__mapPath));
  const auto* free_path = static_cast<const LV2_State_Free_Path*>(feature(features, LV2_STATE__freePath));
  char* abstract = map_path == nullptr ? nullptr : map_path->abstract_path(map_path->handle, path.c_str());
  const char* stored = abstract != nullptr ? abstract : path.c_str();
  st = store(handle, o->urid_midi_map, stored, std::strlen(stored) + 1, o->urid_path, LV2_STATE_IS_POD);
  if (abstract != nullptr) {
    if (free_path != nullptr)
      free_path->free_path(free_path->handle, abstract);
    else
      std::free(abstract);
  }
  return st;
}

// The MIDI map a restored state names, applied now (restore never runs
// beside run()): its file read, or the default map when the state names
// none.  A file that cannot be read or is refused leaves the default map,
// with a warning in the log: the rest of the sound still restores.
void restore_map(organ* o, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                 const LV2_Feature* const* features) {
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const auto* value = static_cast<const char*>(retrieve(handle, o->urid_midi_map, &size, &type, &flags));
  midi_map map;
  midi_map_default(&map);
  std::string path;
  if (value != nullptr && size > 1 && value[size - 1] == '\0') {
    const auto* map_path = static_cast<const LV2_State_Map_Path*>(feature(features, LV2_STATE__mapPath));
    const auto* free_path = static_cast<const LV2_State_Free_Path*>(feature(features, LV2_STATE__freePath));
    char* absolute = map_path == nullptr ? nullptr : map_path->absolute_path(map_path->handle, value);
    path = absolute != nullptr ? absolute : value;
    if (absolute != nullptr) {
      if (free_path != nullptr)
        free_path->free_path(free_path->handle, absolute);
      else
        std::free(absolute);
    }
    std::string why;
    if (!read_map_file(path, &map, &why)) {
      lv2_log_warning(&o->logger, "j6 organ: the saved MIDI map is not used, the default map plays: %s\n",
                      why.c_str());
      midi_map_default(&map);
      path.clear();
    }
  }
  core_set_map(&o->core, &map);
  o->map_loaded.store(false, std::memory_order_release);
  const std::lock_guard<std::mutex> lock(o->map_lock);
  o->map_path = path;
}

// One atom:Int of the state in [0, max]: its value, `fallback` when the
// state does not hold it, or -1 when it holds something else.
int64_t state_int(const organ* o, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, LV2_URID key,
                  int64_t max, int64_t fallback) {
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  const void* value = retrieve(handle, key, &size, &type, &flags);
  if (value == nullptr) return fallback;
  if (type != o->urid_int || size != sizeof(int32_t)) return -1;
  int32_t v;
  std::memcpy(&v, value, sizeof(v));
  return v >= 0 && v <= max ? v : -1;
}

// Every part of the sound the state holds, and the power-on value of every
// part it does not.  Nothing changes unless every part is usable.  An
// empty state is how hosts reset a plugin: the organ is then as it was
// just after instantiation, engine and timeline, and plays exactly as a
// fresh instance does.
LV2_State_Status restore(LV2_Handle h, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const* features) {
  auto* o = static_cast<organ*>(h);
  report_drops(o);
  plugin_sound sound;
  sound.project = o->power_on;
  size_t size = 0;
  uint32_t type = 0, flags = 0;
  bool empty = true;
  for (LV2_URID key : {o->urid_project, o->urid_safe, o->urid_master, o->urid_timing, o->urid_midi_map})
    if (retrieve(handle, key, &size, &type, &flags) != nullptr) empty = false;
  if (empty) {
    // What the ports say still counts, against the power-on sound, as on a
    // fresh instance: a host that loads its default state and then sets
    // controls (jalv -c) plays those controls.
    core_init(&o->core);
    restart(o);
    ports_at_power_on(o);
    restore_map(o, retrieve, handle, features);
    publish(o);
    return LV2_STATE_SUCCESS;
  }
  if (retrieve(handle, o->urid_midi_map, &size, &type, &flags) != nullptr && type != o->urid_path)
    return LV2_STATE_ERR_BAD_TYPE;
  if (const void* value = retrieve(handle, o->urid_project, &size, &type, &flags); value != nullptr) {
    if (type != o->urid_chunk || size != sizeof(j6_project)) return LV2_STATE_ERR_BAD_TYPE;
    std::memcpy(&sound.project, value, sizeof(sound.project));
    if (j6_project_valid(&sound.project) == 0) return LV2_STATE_ERR_UNKNOWN;
  }
  const int64_t safe = state_int(o, retrieve, handle, o->urid_safe, 1, 0);
  const int64_t master = state_int(o, retrieve, handle, o->urid_master, kSwellFull, kSwellFull);
  const int64_t timing = state_int(o, retrieve, handle, o->urid_timing, 1, 0);
  if (safe < 0 || master < 0 || timing < 0) return LV2_STATE_ERR_BAD_TYPE;

  if (static_cast<uint32_t>(timing) != static_cast<uint32_t>(o->core.timing)) set_timing(o, static_cast<int32_t>(timing));
  j6_project_apply(&sound.project, &o->core.perf, &o->core.engine);
  o->core.engine.safe = static_cast<uint8_t>(safe);
  o->core.master.target_q15 = o->core.master.gain_q15 = static_cast<uint16_t>(master);
  restore_map(o, retrieve, handle, features);
  // The state is the sound now: the control ports, whatever they say,
  // only count again once they move.
  o->adopt_controls = true;
  publish(o);
  return LV2_STATE_SUCCESS;
}

const void* extension_data(const char* uri) {
  static const LV2_State_Interface state = {save, restore};
  static const LV2_Worker_Interface worker = {work, work_response, nullptr};
  if (std::strcmp(uri, LV2_STATE__interface) == 0) return &state;
  if (std::strcmp(uri, LV2_WORKER__interface) == 0) return &worker;
  return nullptr;
}

const LV2_Descriptor kDescriptor = {J6_PLUGIN_URI, instantiate, connect_port, activate, run, deactivate, cleanup,
                                    extension_data};

}  // namespace

// LV2_SYMBOL_EXPORT is extern "C" already (clang refuses it twice).
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return index == 0 ? &kDescriptor : nullptr;
}
