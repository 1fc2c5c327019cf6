#include "timeline.h"

#include <cstring>

#include "fixed_point.h"
#include "ports.h"

namespace {

// Per-frame ramp divisor of the master level: a jump across the whole
// range takes a few hundred frames, so moving the control never clicks.
constexpr uint32_t kMasterRampDivisor = 64;

// Until the player's MIDI map is shared, notes only: channels 1 to 3 play
// the upper, lower and pedal manuals, note-on velocity 0 is a note-off.
void apply_midi(plugin_core* core, const uint8_t* m, uint32_t size) {
  if (size < 3) return;
  const uint8_t status = m[0] & 0xF0;
  const uint8_t channel = m[0] & 0x0F;
  if (channel > 2) return;
  if (status == 0x90 && m[2] != 0) {
    j6_note_on(&core->engine, m[1], channel, m[2]);
  } else if (status == 0x80 || status == 0x90) {
    j6_note_off(&core->engine, m[1], channel);
  }
}

void apply_event(plugin_core* core, const plugin_event& ev) {
  if (ev.size != 0) {
    apply_midi(core, ev.data, ev.size);
    return;
  }
  const plugin_port& p = plugin_ports[ev.port];
  if (p.target == port_target::master) {
    core->master_target = static_cast<uint32_t>(ev.value);
  } else {
    port_apply(p, &core->engine, ev.value);
  }
}

// One render call of `frames` (1..J6_PLUGIN_BLOCK) frames, then the master
// level, stored at frame `rendered` of the ring.
void render_block(plugin_core* core, uint32_t frames) {
  int16_t pcm[2 * J6_PLUGIN_BLOCK];
  j6_render_stereo(&core->engine, pcm, frames);
  for (uint32_t i = 0; i < frames; ++i) {
    core->master_gain = ramp(core->master_gain, core->master_target, kMasterRampDivisor);
    const auto g = static_cast<uint16_t>(core->master_gain);
    const uint32_t slot = static_cast<uint32_t>((core->rendered + i) % J6_PLUGIN_RING);
    core->ring[2 * slot] = static_cast<int16_t>(j6_master_gain_exact(pcm[2 * i], g));
    core->ring[2 * slot + 1] = static_cast<int16_t>(j6_master_gain_exact(pcm[2 * i + 1], g));
  }
  core->rendered += frames;
}

bool queue(plugin_core* core, const plugin_event& ev) {
  if (core->event_count == J6_PLUGIN_EVENTS) {
    ++core->events_dropped;
    return false;
  }
  core->events[(core->event_head + core->event_count) % J6_PLUGIN_EVENTS] = ev;
  ++core->event_count;
  return true;
}

}  // namespace

void core_init(plugin_core* core) {
  std::memset(core, 0, sizeof(*core));
  j6_reset(&core->engine);
  j6_performance_init(&core->perf);
  core->master_gain = core->master_target = 32767;
}

void core_restart(plugin_core* core) {
  j6_release_all(&core->perf, &core->engine);
  j6_panic(&core->engine);
  core->master_gain = core->master_target;
  core->event_head = core->event_count = 0;
  core->known = core->rendered = core->grid_start = 0;
}

bool core_queue_midi(plugin_core* core, uint64_t frame, const uint8_t* bytes, uint32_t size) {
  if (size < 1 || size > 3) return false;
  plugin_event ev{};
  ev.frame = frame;
  ev.size = static_cast<uint8_t>(size);
  std::memcpy(ev.data, bytes, size);
  return queue(core, ev);
}

bool core_queue_port(plugin_core* core, uint64_t frame, uint32_t port, int32_t value) {
  plugin_event ev{};
  ev.frame = frame;
  ev.port = port;
  ev.value = value;
  return queue(core, ev);
}

void core_advance(plugin_core* core, uint64_t known) {
  core->known = known;
  for (;;) {
    // Events due now take effect before the next frame and restart the
    // block count, as a render command after them would in a score.
    while (core->event_count != 0 && core->events[core->event_head].frame <= core->rendered) {
      apply_event(core, core->events[core->event_head]);
      core->event_head = (core->event_head + 1) % J6_PLUGIN_EVENTS;
      --core->event_count;
      core->grid_start = core->rendered;
    }
    const uint64_t into = (core->rendered - core->grid_start) % J6_PLUGIN_BLOCK;
    uint64_t end = core->rendered + (J6_PLUGIN_BLOCK - into);
    if (core->event_count != 0 && core->events[core->event_head].frame < end) {
      end = core->events[core->event_head].frame;  // an event cuts the block short
    } else if (end > known) {
      break;  // an event may still arrive inside this block
    }
    render_block(core, static_cast<uint32_t>(end - core->rendered));
  }
}

void core_read(const plugin_core* core, uint64_t from, uint32_t frames, int16_t* out) {
  for (uint32_t i = 0; i < frames; ++i) {
    const uint32_t slot = static_cast<uint32_t>((from + i) % J6_PLUGIN_RING);
    out[2 * i] = core->ring[2 * slot];
    out[2 * i + 1] = core->ring[2 * slot + 1];
  }
}
