#include "timeline.h"

#include <cstring>

#include "ports.h"

namespace {

const plugin_event& front(const plugin_core* core) { return core->events[core->event_head]; }

void pop(plugin_core* core) {
  core->event_head = (core->event_head + 1) % J6_PLUGIN_EVENTS;
  --core->event_count;
  core->front_translated = false;
}

// Makes the front of the queue an event that acts.  A MIDI message is
// translated as soon as it is next: nothing before it is left to change
// what it means, and rendering does not touch what a translation reads.
// One that makes no engine call is dropped, as the player drops it: it
// neither changes the sound nor starts a new render call.
void settle_front(plugin_core* core) {
  while (core->event_count != 0 && !core->front_translated) {
    const plugin_event& ev = front(core);
    if (ev.size == 0 || midi_translate(&core->midi, &core->engine, ev.data, ev.size) != 0) {
      core->front_translated = true;
      return;
    }
    pop(core);
  }
}

// Carries out the front event (settled) and removes it.
void apply_front(plugin_core* core) {
  const plugin_event& ev = front(core);
  if (ev.size != 0) {
    for (uint32_t i = 0; i < core->midi.action_count; ++i) {
      const midi_action& a = core->midi.actions[i];
      midi_do_action(&core->midi, &core->engine, a);
      // Keys and the pedal are no part of the saved sound.
      if (a.op != midi_op::note_on && a.op != midi_op::note_off_tagged && a.op != midi_op::swell) core->changed = true;
    }
  } else {
    if (plugin_ports[ev.port].target == port_target::master) {
      // Before the first frame the level is set, not faded to: a host that
      // starts the organ at a low level hears no burst at full.
      core->master.target_q15 = static_cast<uint16_t>(ev.value);
      if (core->rendered == 0) core->master.gain_q15 = core->master.target_q15;
    } else
      midi_do_action(&core->midi, &core->engine, port_action(plugin_ports[ev.port], ev.value));
    core->changed = true;
  }
  pop(core);
}

// Carries out every event due by frame `rendered`, in queue order.
void apply_due(plugin_core* core) {
  settle_front(core);
  while (core->event_count != 0 && front(core).frame <= core->rendered) {
    apply_front(core);
    settle_front(core);
  }
}

// One render call of `frames` (1..J6_PLUGIN_BLOCK) frames through the
// player's render with its swell, then the master level, stored at frame
// `rendered` of the ring.  The events due have been applied already, so the
// split render gets none.
void render_block(plugin_core* core, uint32_t frames) {
  const auto slot = static_cast<uint32_t>(core->rendered % J6_PLUGIN_RING);
  if (slot + frames <= J6_PLUGIN_RING) {
    // In place: on device blocks always, as the ring holds whole blocks.
    int16_t* at = core->ring + 2 * slot;
    midi_render_split(&core->midi, &core->engine, j6_render_stereo, nullptr, 0, at, frames);
    swell_process(&core->master, at, frames);
  } else {
    int16_t pcm[2 * J6_PLUGIN_BLOCK];
    midi_render_split(&core->midi, &core->engine, j6_render_stereo, nullptr, 0, pcm, frames);
    swell_process(&core->master, pcm, frames);
    const uint32_t first = J6_PLUGIN_RING - slot;
    std::memcpy(core->ring + 2 * slot, pcm, 4 * static_cast<size_t>(first));
    std::memcpy(core->ring, pcm + 2 * first, 4 * static_cast<size_t>(frames - first));
  }
  core->rendered += frames;
}

bool queue(plugin_core* core, const plugin_event& ev, bool ends_sound) {
  if (core->event_count >= (ends_sound ? J6_PLUGIN_EVENTS : J6_PLUGIN_EVENTS - J6_PLUGIN_RELEASE_SLOTS)) {
    ++core->events_dropped;
    return false;
  }
  core->events[(core->event_head + core->event_count) % J6_PLUGIN_EVENTS] = ev;
  ++core->event_count;
  return true;
}

// An empty queue and frame 0, nothing rendered.
void clear_timeline(plugin_core* core) {
  core->event_head = core->event_count = 0;
  core->front_translated = false;
  core->known = core->rendered = core->grid_start = 0;
}

}  // namespace

void core_init(plugin_core* core) {
  j6_reset(&core->engine);
  j6_performance_init(&core->perf);
  midi_map_default(&core->map);
  midi_state_init(&core->midi, &core->map);
  swell_init(&core->master);
  core->timing = plugin_timing::blocks;
  core->changed = true;
  clear_timeline(core);
}

void core_restart(plugin_core* core) {
  j6_release_all(&core->perf, &core->engine);
  j6_panic(&core->engine);
  midi_state_init(&core->midi, &core->map);
  core->master.gain_q15 = core->master.target_q15;
  clear_timeline(core);
}

void core_set_map(plugin_core* core, const midi_map* map) {
  for (uint8_t ch = 0; ch < kMidiChannels; ++ch) {
    if (map->manual[ch] <= 2) continue;
    for (uint32_t note = 0; note < 128; ++note)
      if (core->midi.held[ch][note >> 5] & (1u << (note & 31)))
        j6_note_off_tagged(&core->engine, midi_note_tag(ch, static_cast<uint8_t>(note)));
    std::memset(core->midi.held[ch], 0, sizeof(core->midi.held[ch]));
  }
  core->map = *map;
  std::memset(core->midi.switch_high, 0, sizeof(core->midi.switch_high));
}

bool core_queue_midi(plugin_core* core, uint64_t frame, const uint8_t* bytes, uint32_t size) {
  if (size < 1 || size > 3) return false;
  plugin_event ev{};
  ev.frame = frame;
  ev.size = static_cast<uint8_t>(size);
  std::memcpy(ev.data, bytes, size);
  // What a message does to the sound (a look through the map) matters only
  // for the places kept for the messages that end it.
  const bool reserved = core->event_count >= J6_PLUGIN_EVENTS - J6_PLUGIN_RELEASE_SLOTS;
  return queue(core, ev, reserved && midi_ends_sound(core->midi.map, bytes, size));
}

bool core_queue_port(plugin_core* core, uint64_t frame, uint32_t port, int32_t value) {
  plugin_event ev{};
  ev.frame = frame;
  ev.port = port;
  ev.value = value;
  return queue(core, ev, false);
}

uint32_t core_delay(const plugin_core* core) {
  return core->timing == plugin_timing::blocks ? 0 : J6_PLUGIN_BLOCK;
}

void core_advance(plugin_core* core, uint64_t known) {
  core->known = known;
  if (core->timing == plugin_timing::blocks) {
    // A block starts on `rendered`; every event before `known` is queued,
    // so once the start is reached the block is certain.
    while (core->rendered < known) {
      if (core->event_count != 0) apply_due(core);
      render_block(core, J6_BLOCK_FRAMES);
    }
    return;
  }
  for (;;) {
    // Events due now take effect before the next frame and restart the
    // block count, as a render command after them would in a score.
    settle_front(core);
    if (core->event_count != 0 && front(core).frame <= core->rendered) {
      apply_due(core);
      core->grid_start = core->rendered;
    }
    const uint64_t into = (core->rendered - core->grid_start) % J6_PLUGIN_BLOCK;
    uint64_t end = core->rendered + (J6_PLUGIN_BLOCK - into);
    if (core->event_count != 0 && front(core).frame < end) {
      end = front(core).frame;  // an event cuts the block short
    } else if (end > known) {
      break;  // an event may still arrive inside this block
    }
    render_block(core, static_cast<uint32_t>(end - core->rendered));
  }
}

void core_read(const plugin_core* core, uint64_t from, uint32_t frames, int16_t* out) {
  while (frames > 0) {
    uint32_t n;
    const int16_t* at = core_frames(core, from, &n);
    if (n > frames) n = frames;
    std::memcpy(out, at, 4 * static_cast<size_t>(n));
    out += 2 * n;
    from += n;
    frames -= n;
  }
}
