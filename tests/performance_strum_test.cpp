// Strummed chords and the performance render, observed from the engine side.
//
// This program supplies j6_render_stereo itself: it forwards every call to
// render variant A unchanged and notes, before each call, which voices the
// layer has started since the previous one.  A voice started between two
// engine calls sounds from the first frame of the second, so the frame count
// at that point is the note's exact start frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "performance_rig.h"
#include "render_variants.h"

namespace {

// Ordering by tag, then frame, then note keeps one key's tones together in time order, so the
// front of a tag's list is its first tone and the back its last.
struct note_start {
  uint8_t note;
  uint32_t tag;
  uint32_t frame;
  bool operator==(const note_start&) const = default;
  bool operator<(const note_start& o) const {
    return std::tie(tag, frame, note) < std::tie(o.tag, o.frame, o.note);
  }
};

// The cast makes a note print as a number in a failed check; a uint8_t would print as a character.
std::ostream& operator<<(std::ostream& os, const note_start& s) {
  return os << "{note " << int(s.note) << " tag " << s.tag << " frame " << s.frame << "}";
}

struct render_observer {
  const j6_engine* engine = nullptr;
  j6_voice after_last_call[J6_VOICES]{};
  uint32_t frames = 0;
  std::vector<uint32_t> calls;
  std::vector<note_start> starts;

  // Voices already present go into the snapshot, so they do not count as starts later.
  void watch(const j6_engine* e) {
    engine = e;
    std::memcpy(after_last_call, e->voice, sizeof after_last_call);
  }
  // Any voice that keying turned into a held voice since the last call.
  void collect_starts() {
    if (!engine) return;
    for (int i = 0; i < J6_VOICES; ++i) {
      const j6_voice& v = engine->voice[i];
      // A voice left alone since the snapshot compares equal and is passed over. One keyed and
      // released between two engine calls is not reported, as it is no longer held by then.
      if (v.active && !v.released && std::memcmp(&v, &after_last_call[i], sizeof v) != 0)
        starts.push_back({v.note, v.tag, frames});
    }
  }
};

// The engine call has no parameter for an observer, so the current one is found here. It follows
// one rig at a time: strum_rig's constructor sets it and its destructor clears it.
render_observer* observer = nullptr;

}  // namespace

void j6_render_stereo(j6_engine* e, int16_t* out, uint32_t n) {
  // Starts must be collected before rendering, because rendering may change the voices' bytes and
  // held notes would then look new. The snapshot is renewed afterwards for the same reason.
  if (observer && observer->engine == e) observer->collect_starts();
  j6_render_stereo_A(e, out, n);
  if (observer && observer->engine == e) {
    observer->calls.push_back(n);
    observer->frames += n;
    std::memcpy(observer->after_last_call, e->voice, sizeof observer->after_last_call);
  }
}

namespace {

struct strum_rig : perf_rig {
  render_observer seen;
  std::vector<int16_t> pcm = std::vector<int16_t>(2 * 8192);
  strum_rig() {
    seen.watch(&e);
    observer = &seen;
  }
  ~strum_rig() { observer = nullptr; }
  void chords(uint8_t attack) {
    ASSERT_EQ(j6_set_chord_enabled(&p, &e, 1), 1);
    ASSERT_EQ(j6_set_chord_attack(&p, attack), 1);
  }
  // The last block is cut to fit: 1000 frames in blocks of 128 are seven full blocks and one of
  // 104. The buffer is overwritten from its beginning each time, since these tests look at start
  // frames and not at samples.
  void render(uint32_t frames, uint32_t block) {
    for (uint32_t done = 0; done < frames;) {
      const uint32_t n = std::min(block, frames - done);
      ASSERT_LE(n, pcm.size() / 2);
      j6_performance_render(&p, &e, pcm.data(), n);
      done += n;
    }
  }
  // Every start so far, including those keyed after the last render call.
  std::vector<note_start> starts() {
    // Collecting does not renew the snapshot, so doing it on the observer itself would record the
    // same voices again at the next engine call. The copy leaves the observer as it was.
    render_observer copy = seen;
    copy.collect_starts();
    std::vector<note_start> s = copy.starts;
    std::sort(s.begin(), s.end());
    return s;
  }
  std::vector<note_start> starts_of(uint32_t tag) {
    std::vector<note_start> s;
    for (const note_start& x : starts())
      if (x.tag == tag) s.push_back(x);
    return s;
  }
};

// Independent model of the strum schedule: the shuffled order and the
// offset of each tone, from the generator state before the strum.
std::vector<std::pair<uint8_t, uint32_t>> expected_strum(std::vector<uint8_t> notes, uint32_t spread, uint32_t* rng) {
  // A zero state stays zero through the three shifts, so it is replaced by the seed, and that seed
  // is also the value drawn.
  const auto draw = [rng] {
    uint32_t s = *rng;
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    *rng = s == 0 ? 0x91C73E5Du : s;
    return *rng;
  };
  // The list must not be empty, or n - 1 would wrap around.
  const uint32_t n = static_cast<uint32_t>(notes.size());
  // At least one frame per gap: three tones with a spread of 0 still take 2 frames, at offsets 0,
  // 1 and 2.
  const uint32_t t = std::max(spread, n - 1);
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  // The shuffle uses n - 1 draws before any offset is drawn, so this order of steps decides which
  // draw lands where.
  for (uint32_t l = n - 1; l >= 1; --l) std::swap(order[l], order[draw() % (l + 1)]);
  std::vector<std::pair<uint8_t, uint32_t>> out = {{notes[order[0]], 0}};
  uint32_t prev = 0;
  for (uint32_t l = 1; l < n; ++l) {
    // Each later tone draws from its own window, and the windows do not overlap. Four tones over
    // 2866 frames get 955 to 1909, 1910 to 2865, and exactly 2866. The last tone's draw cannot
    // change its offset but still advances the generator.
    const uint32_t low = l * t / (n - 1);
    const uint32_t high = std::max(low, l == n - 1 ? t : (l + 1) * t / (n - 1) - 1);
    const uint32_t offset = std::min(t, std::max(prev + 1, low + draw() % (high - low + 1)));
    prev = offset;
    out.push_back({notes[order[l]], offset});
  }
  return out;
}

// `since` is the frame at which the key went down; it must not be later than any start, or the
// unsigned difference wraps.
std::vector<std::pair<uint8_t, uint32_t>> as_pairs(const std::vector<note_start>& starts, uint32_t since) {
  std::vector<std::pair<uint8_t, uint32_t>> out;
  for (const note_start& s : starts) out.push_back({s.note, s.frame - since});
  return out;
}

// Needs starts sorted by frame. The size is asserted first so that front() and back() are not
// reached on an empty list.
void expect_spread(const std::vector<note_start>& s, size_t tones, uint32_t first, uint32_t t, uint32_t tag) {
  ASSERT_EQ(s.size(), tones) << "tag " << tag;
  EXPECT_EQ(s.front().frame, first) << "tag " << tag;
  EXPECT_EQ(s.back().frame, first + t) << "tag " << tag;
  for (size_t i = 1; i < s.size(); ++i) EXPECT_LT(s[i - 1].frame, s[i].frame) << "tag " << tag << " tone " << i;
}

TEST(PerformanceStrum, StartFramesDoNotDependOnTheBlockSize) {
  std::vector<note_start> reference;
  for (uint32_t block : {1u, 7u, 128u, 256u}) {
    strum_rig r;
    r.chords(100);
    ASSERT_EQ(j6_assign_chord_key(&r.p, 20, 13), 1);  // five tones
    j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0) | key_bit(5));
    r.render(1000, block);
    // The mask holds all keys that are down, not just the new one; leaving out key 0 or 5 would
    // release it.
    j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0) | key_bit(5) | key_bit(10));
    r.render(3000, block);

    const auto all = r.starts();
    expect_spread(r.starts_of(1), 5, 0, 2866, 1);
    expect_spread(r.starts_of(6), 5, 0, 2866, 6);
    expect_spread(r.starts_of(11), 5, 1000, 2866, 11);
    EXPECT_EQ(r.p.now, 4000u);
    EXPECT_EQ(r.e.clock, 4000u);
    EXPECT_EQ(r.p.strum_mask, 0u);
    // each entry started exactly when it was due
    for (int k : {0, 5, 10}) {
      const j6_key_slot& slot = r.p.keys[k];
      for (int i = 0; i < slot.count; ++i) {
        EXPECT_EQ(slot.pending[i], 0);
        const note_start want{slot.note[i], k + 1u, slot.due[i]};
        EXPECT_NE(std::find(all.begin(), all.end(), want), all.end()) << want;
      }
    }
    // The first pass renders single frames, where no block can be split, and serves as the
    // reference for the larger blocks.
    if (reference.empty()) reference = all;
    EXPECT_EQ(all, reference) << "block " << block;
  }
}

TEST(PerformanceStrum, ScheduleFollowsTheGenerator) {
  strum_rig r;
  r.chords(100);
  ASSERT_EQ(j6_assign_chord_key(&r.p, 20, 2), 1);  // major seventh: 53 57 60 64
  uint32_t rng = r.p.rng;
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0));
  const auto want_first = expected_strum({53, 57, 60, 64}, 2866, &rng);
  // The generator has already reached its final state before anything is rendered: the whole
  // schedule is drawn when the key goes down.
  EXPECT_EQ(r.p.rng, rng);

  // a second strum continues from the generator state the first left
  ASSERT_EQ(j6_set_chord_attack(&r.p, 10), 1);  // 28 frames
  // The first strum is still waiting here, yet it is expected to keep its 2866 frames: the new
  // attack applies to keys pressed from now on.
  r.render(500, 64);
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0) | key_bit(7));  // 60 64 67 71
  const auto want_second = expected_strum({60, 64, 67, 71}, 28, &rng);
  r.render(3000, 64);
  EXPECT_EQ(as_pairs(r.starts_of(1), 0), want_first);
  EXPECT_EQ(as_pairs(r.starts_of(8), 500), want_second);
}

TEST(PerformanceStrum, ClearedGeneratorDrawsTheSeed) {
  strum_rig r;
  r.chords(50);  // 716 frames
  r.p.rng = 0;
  uint32_t rng = 0;
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(3));
  const auto want = expected_strum({56, 60, 63}, 716, &rng);
  r.render(800, 100);
  EXPECT_EQ(as_pairs(r.starts_of(4), 0), want);
  EXPECT_NE(r.p.rng, 0u);
}

TEST(PerformanceStrum, AttackOneStrumsOneFrameApart) {
  strum_rig r;
  r.chords(1);  // spread 0: tones one frame apart
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0));
  r.render(10, 256);
  expect_spread(r.starts_of(1), 3, 0, 2, 1);
  // Ten frames become three calls because tones fall due at frames 1 and 2, and a call has to end
  // before each of them.
  EXPECT_EQ(r.seen.calls, (std::vector<uint32_t>{1, 1, 8}));
}

TEST(PerformanceStrum, FourToneChordAtFullAttack) {
  strum_rig r;
  r.chords(100);
  ASSERT_EQ(j6_assign_chord_key(&r.p, 20, 4), 1);
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(9));
  EXPECT_EQ(held_notes(r.e).size(), 1u) << "one tone starts at once";
  r.render(3000, 128);
  expect_spread(r.starts_of(10), 4, 0, 2866, 10);
}

// Key 8 one octave up in octave 8 maps to 121: the major triad keeps two
// tones (121, 125), so the second one is due exactly 2866 frames later.
TEST(PerformanceStrum, BlockIsSplitAtTheDueFrame) {
  strum_rig r;
  r.chords(100);
  r.p.octave = 8;
  r.p.zones[0].octave = 1;
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(8));
  // The triad's third tone would be note 128, above the highest MIDI note. With two tones the
  // second has no random window, so the split point is known beforehand.
  ASSERT_EQ(r.p.keys[8].count, 2);
  r.render(2766, 4096);
  EXPECT_EQ(r.seen.calls, (std::vector<uint32_t>{2766}));
  r.render(128, 128);
  EXPECT_EQ(r.seen.calls, (std::vector<uint32_t>{2766, 100, 28}));
  const auto s = r.starts_of(9);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].frame, 2866u);
  EXPECT_EQ(r.p.strum_mask, 0u);
}

TEST(PerformanceStrum, WithoutWaitingTonesRenderIsOneEngineCall) {
  strum_rig r;
  j6_performance_keys(&r.p, &r.e, key_bit(0) | key_bit(1));
  r.render(1000, 1000);
  EXPECT_EQ(r.seen.calls, (std::vector<uint32_t>{1000}));
  EXPECT_EQ(r.p.now, 1000u);
}

TEST(PerformanceStrum, ReleasingAKeyMidStrumStopsItsTones) {
  strum_rig r;
  r.chords(100);
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0) | key_bit(2));
  r.render(1500, 128);
  const size_t started = r.starts_of(1).size();
  // At frame 1500 the first tone has started and the last, due at 2866, has not. The middle one is
  // drawn from 1433 to 2865, so one or two tones are possible.
  ASSERT_GE(started, 1u);
  ASSERT_LT(started, 3u);
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(2));
  EXPECT_EQ(r.p.strum_mask & key_bit(0), 0u);
  EXPECT_EQ(r.p.keys[0].count, 0);
  for (const j6_voice& v : r.e.voice)
    if (v.active && v.tag == 1) {
      EXPECT_EQ(v.released, 1);
    }
  r.render(3000, 128);
  EXPECT_EQ(r.starts_of(1).size(), started) << "waiting tones of a released key never start";
  EXPECT_EQ(r.starts_of(3).size(), 3u) << "the other key's strum runs on";
}

TEST(PerformanceStrum, OnlyThePerformanceRenderStartsWaitingTones) {
  strum_rig r;
  r.chords(100);
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0));
  j6_render_stereo(&r.e, r.pcm.data(), 4000);
  EXPECT_EQ(r.p.now, 0u);
  EXPECT_EQ(r.starts_of(1).size(), 1u);

  j6_performance_render(&r.p, &r.e, r.pcm.data(), 0);
  EXPECT_EQ(r.seen.calls.size(), 1u) << "zero frames with tones waiting renders nothing";
  EXPECT_EQ(r.starts_of(1).size(), 1u);
  EXPECT_EQ(r.p.now, 0u);

  r.render(3000, 256);
  const auto s = r.starts_of(1);
  ASSERT_EQ(s.size(), 3u);
  // The observer also counted the 4000 frames rendered directly, while the performance clock stood
  // at 0, so the last tone appears at 6866.
  EXPECT_EQ(s.back().frame, 4000u + 2866u) << "due frames count performance frames only";
}

TEST(PerformanceStrum, NullBufferRendersNothing) {
  strum_rig r;
  r.chords(100);
  j6_performance_keys(&r.p, &r.e, key_bit(20) | key_bit(0));
  // Copied after keying, so the comparison also covers the waiting tones, the clock and the
  // generator.
  const j6_performance before = r.p;
  j6_performance_render(&r.p, &r.e, nullptr, 5000);
  EXPECT_TRUE(same_bytes(r.p, before));
  EXPECT_TRUE(r.seen.calls.empty());
}

}  // namespace
