// The player's render loop, seen through a stand-in render function that
// records its calls and writes a known pattern: the split into blocks, the
// single call for FRAMES 0, and hashes over the samples' little-endian
// bytes in order.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "player.h"
#include "score.h"

namespace {

std::vector<uint32_t> calls;
uint16_t next_sample;

// Writes consecutive 16-bit values, so every sample of a run is distinct.
void counting_render(j6_engine* e, int16_t* out, uint32_t frames) {
  calls.push_back(frames);
  e->clock += frames;
  for (uint32_t i = 0; i < 2 * frames; ++i) out[i] = static_cast<int16_t>(next_sample++);
}

// The bytes the pattern above produces for samples first..first+count-1.
std::vector<uint8_t> pattern_bytes(uint16_t first, size_t count) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i < count; ++i) {
    const uint16_t s = static_cast<uint16_t>(first + i);
    b.push_back(static_cast<uint8_t>(s & 0xFF));
    b.push_back(static_cast<uint8_t>(s >> 8));
  }
  return b;
}

std::string play(const char* text, j6_engine* e) {
  score s;
  score_error err;
  EXPECT_TRUE(parse_score(text, &s, &err)) << err.reason;
  calls.clear();
  next_sample = 0xFFF0;  // crosses the sign boundary early
  FILE* lines = std::tmpfile();
  play_score(s, e, counting_render, lines, nullptr);
  std::rewind(lines);
  std::string out;
  char buf[256];
  while (std::fgets(buf, sizeof buf, lines)) out += buf;
  std::fclose(lines);
  return out;
}

std::string hex(uint64_t h) {
  char b[17];
  std::snprintf(b, sizeof b, "%016llx", static_cast<unsigned long long>(h));
  return b;
}

TEST(J6playPlayer, SplitsRendersIntoBlocksAndHashesLittleEndianBytes) {
  static j6_engine e;
  const std::string out = play("set drive 9\nrender 600\n\nrender 0 7\nrender 10 3\n", &e);

  const std::vector<uint32_t> want_calls = {256, 256, 88, 0, 3, 3, 3, 1};
  EXPECT_EQ(calls, want_calls);

  // The engine the player used: reset, then the parameter, then the
  // stand-in's clock advance; its hash follows each render line.
  static j6_engine x;
  j6_reset(&x);
  x.drive = 9;
  x.clock = 600;
  const std::string s600 = hex(state_hash(x));
  x.clock = 610;
  const std::string s610 = hex(state_hash(x));

  const auto first = pattern_bytes(0xFFF0, 1200);
  const auto last = pattern_bytes(static_cast<uint16_t>(0xFFF0 + 1200), 20);
  std::vector<uint8_t> all = first;
  all.insert(all.end(), last.begin(), last.end());
  const std::string want = "render 2 600 pcm=" + hex(fnv1a64_bytes(first.data(), first.size())) + " state=" + s600 +
                           "\n"
                           "render 4 0 pcm=cbf29ce484222325 state=" + s600 + "\n" +
                           "render 5 10 pcm=" + hex(fnv1a64_bytes(last.data(), last.size())) + " state=" + s610 +
                           "\n"
                           "total frames=610 pcm=" + hex(fnv1a64_bytes(all.data(), all.size())) + " state=" + s610 +
                           "\n";
  EXPECT_EQ(out, want);
}

TEST(J6playPlayer, StartsFromAFreshlyResetEngine) {
  static j6_engine e;
  std::memset(&e, 0x5A, sizeof e);
  const std::string out = play("", &e);
  static j6_engine fresh;
  j6_reset(&fresh);
  EXPECT_EQ(first_difference(e, fresh), sizeof e);
  EXPECT_EQ(out, "total frames=0 pcm=cbf29ce484222325 state=" + hex(state_hash(fresh)) + "\n");
  EXPECT_TRUE(calls.empty());
}

}  // namespace
