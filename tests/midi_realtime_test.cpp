// The plugin calls the MIDI map, the swell and the split render from its
// real-time callback: none of them may allocate.  This program counts
// every operator new while armed.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "midi_map.h"
#include "xorshift32.h"

namespace {
std::atomic<bool> armed{false};
std::atomic<unsigned> allocations{0};
}  // namespace

// The replacements pair malloc with free, which GCC's pairing check cannot
// see through once they are inlined into each other.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  if (armed) ++allocations;
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

void render(j6_engine* e, int16_t* out, uint32_t frames) { j6_render_stereo(e, out, frames); }

TEST(MidiRealtime, ApplySwellAndSplitRenderNeverAllocate) {
  static j6_engine e;
  static midi_map m;
  static midi_state st;
  j6_reset(&e);
  midi_map_default(&m);
  midi_state_init(&st, &m);
  std::vector<int16_t> out(2 * 256);
  std::vector<midi_event> events(64);

  // The counter sees an allocation when there is one.
  armed = true;
  ::operator delete(::operator new(16));  // a call, which the compiler may not elide
  armed = false;
  ASSERT_EQ(allocations.exchange(0), 1u);

  // Random channel messages of every kind, 64 to a block, for 200 blocks.
  uint32_t seed = 0xC0FFEE01;
  armed = true;
  for (int block = 0; block < 200; ++block) {
    uint32_t frame = 0;
    for (midi_event& ev : events) {
      frame += xorshift32(seed) % 5;
      ev.frame = frame;
      ev.size = 3;
      const uint32_t r = xorshift32(seed);
      ev.bytes[0] = static_cast<uint8_t>(0x80 | (r & 0x3F));  // note off, on, aftertouch, cc
      ev.bytes[1] = static_cast<uint8_t>((r >> 8) & 0x7F);
      ev.bytes[2] = static_cast<uint8_t>((r >> 16) & 0x7F);
    }
    midi_render_split(&st, &e, render, events.data(), static_cast<uint32_t>(events.size()), out.data(), 256);
  }
  armed = false;
  EXPECT_EQ(allocations.load(), 0u) << "seed 0xC0FFEE01";
}

}  // namespace
