// plugin_jack_song SONG.mid PORT: a JACK client, "j6song", that plays a
// Standard MIDI File's channel messages into the JACK MIDI input PORT (the
// plugin's midi_in in jalv), each on its own frame counted from the first
// cycle after the connection is made, at the server's rate (the song's
// frames are 44100 Hz ones: the test runs the server at 44100 Hz).  It
// stops after the song's last frame.  The real-host test's way of playing
// the example song through JACK, as a keyboard or a sequencer would.
#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "midi_file.h"

namespace {

struct player {
  jack_port_t* out = nullptr;
  const midi_song* song = nullptr;
  size_t next = 0;          // the next event to send
  uint64_t frame = 0;       // song frames played so far
  std::atomic<bool> go{false};
  std::atomic<bool> done{false};
};

// JACK's process callback: the events of this cycle's frames, each at its
// offset in the cycle.  No allocation, no lock, no I/O.
int process(jack_nframes_t frames, void* arg) {
  auto* p = static_cast<player*>(arg);
  void* buffer = jack_port_get_buffer(p->out, frames);
  jack_midi_clear_buffer(buffer);
  if (!p->go.load(std::memory_order_acquire) || p->done.load(std::memory_order_relaxed)) return 0;
  const auto& events = p->song->events;
  for (; p->next < events.size() && events[p->next].frame < p->frame + frames; ++p->next) {
    const midi_file_event& e = events[p->next];
    jack_midi_event_write(buffer, static_cast<jack_nframes_t>(e.frame - p->frame), e.bytes, e.size);
  }
  p->frame += frames;
  if (p->frame > p->song->end_frame) p->done.store(true, std::memory_order_release);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: plugin_jack_song SONG.mid PORT\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  midi_song song;
  midi_error err;
  if (!file || !read_midi_file(bytes, &song, &err)) {
    std::fprintf(stderr, "plugin_jack_song: %s: cannot read it as a MIDI file (%s)\n", argv[1],
                 file ? err.reason.c_str() : "unreadable");
    return 1;
  }
  jack_status_t status;
  jack_client_t* client = jack_client_open("j6song", JackNoStartServer, &status);
  if (client == nullptr) {
    std::fprintf(stderr, "plugin_jack_song: no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
    return 1;
  }
  static player p;
  p.song = &song;
  p.out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (p.out == nullptr || jack_set_process_callback(client, process, &p) != 0 || jack_activate(client) != 0) {
    std::fprintf(stderr, "plugin_jack_song: cannot set up the JACK client\n");
    jack_client_close(client);
    return 1;
  }
  if (jack_connect(client, jack_port_name(p.out), argv[2]) != 0) {
    std::fprintf(stderr, "plugin_jack_song: cannot connect to %s\n", argv[2]);
    jack_client_close(client);
    return 1;
  }
  p.go.store(true, std::memory_order_release);
  while (!p.done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  jack_client_close(client);
  return 0;
}
