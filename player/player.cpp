#include "player.h"

#include <algorithm>
#include <cinttypes>
#include <vector>

#include "fnv.h"
#include "swell.h"
#include "wav.h"

namespace {

uint64_t state_hash(const j6_engine* e) { return fnv1a64(kFnv64Basis, e, sizeof(*e)); }

}  // namespace

play_totals play_score(const score& s, j6_engine* e, render_fn render, FILE* lines, atomic_file* pcm_out) {
  static j6_performance perf;
  return play_score(s, e, play_setup{render, &perf}, lines, pcm_out);
}

namespace {

// One render call of `n` frames with the swell after it, the way every
// render of a score is made.
void render_call(const score& s, const play_setup& setup, j6_engine* e, swell_stage* swell, int16_t* pcm,
                 uint32_t n) {
  if (s.performance) j6_performance_render(setup.perf, e, pcm, n);
  else setup.render(e, pcm, n);
  swell_process(swell, pcm, n);
}

// Frames on their way out: hashed into the line's and the total's hash and
// written to pcm_out.
void emit(const int16_t* pcm, uint32_t n, std::vector<uint8_t>* bytes, uint64_t* line_hash, play_totals* t,
          atomic_file* pcm_out) {
  const size_t nbytes = 4 * static_cast<size_t>(n);
  wav_samples_le(pcm, 2 * static_cast<size_t>(n), bytes->data());
  *line_hash = fnv1a64(*line_hash, bytes->data(), nbytes);
  t->pcm_hash = fnv1a64(t->pcm_hash, bytes->data(), nbytes);
  if (pcm_out != nullptr) pcm_out->write(bytes->data(), nbytes);
}

}  // namespace

play_totals play_score(const score& s, j6_engine* e, const play_setup& setup, FILE* lines, atomic_file* pcm_out) {
  j6_performance* perf = setup.perf;
  const uint32_t blocks = setup.blocks;
  uint32_t max_block = blocks;
  if (blocks == 0)
    for (const score_command& c : s.commands)
      if (c.op == score_op::render) max_block = std::max(max_block, c.arg[1]);
  std::vector<int16_t> pcm(2 * static_cast<size_t>(max_block));
  std::vector<uint8_t> bytes(2 * pcm.size());

  play_totals t;
  t.pcm_hash = kFnv64Basis;
  swell_stage swell;
  swell_init(&swell);
  j6_reset(e);
  j6_performance_init(perf);
  // On the block schedule: frames of the block last rendered that no line
  // has taken yet, from pcm[2 * (blocks - unread)] on.  Every command
  // between two lines acts before the next block: that block starts at the
  // first block start at or after the command's frame.
  uint32_t unread = 0;
  for (const score_command& c : s.commands) {
    switch (c.op) {
      case score_op::swell: swell_set_pedal(&swell, static_cast<uint8_t>(c.arg[0])); continue;
      case score_op::keys: j6_performance_keys(perf, e, c.arg[0]); continue;
      case score_op::press: j6_performance_keys(perf, e, perf->held_mask | 1u << c.arg[0]); continue;
      case score_op::release: j6_performance_keys(perf, e, perf->held_mask & ~(1u << c.arg[0])); continue;
      case score_op::octave: j6_shift_octave(perf, e, static_cast<int8_t>(c.arg[0]), perf->held_mask); continue;
      case score_op::project: j6_project_apply(&(*setup.projects)[c.arg[0]], perf, e); continue;
      case score_op::render: break;
      default: apply_score_command(e, c); continue;
    }
    const uint32_t frames = c.arg[0];
    uint64_t h = kFnv64Basis;
    if (blocks != 0) {
      for (uint32_t done = 0; done < frames;) {
        if (unread == 0) {
          render_call(s, setup, e, &swell, pcm.data(), blocks);
          unread = blocks;
        }
        const uint32_t n = std::min(unread, frames - done);
        emit(pcm.data() + 2 * (blocks - unread), n, &bytes, &h, &t, pcm_out);
        unread -= n;
        done += n;
      }
    } else {
      const uint32_t block = c.arg[1];
      uint32_t done = 0;
      // FRAMES 0 still makes one call: the block setup runs even then.
      do {
        const uint32_t n = std::min(block, frames - done);
        render_call(s, setup, e, &swell, pcm.data(), n);
        emit(pcm.data(), n, &bytes, &h, &t, pcm_out);
        done += n;
      } while (done < frames);
    }
    t.frames += frames;
    std::fprintf(lines, "render %" PRIu32 " %" PRIu32 " pcm=%016" PRIx64 " state=%016" PRIx64 "\n", c.line, frames, h,
                 state_hash(e));
  }
  t.state_hash = state_hash(e);
  std::fprintf(lines, "total frames=%" PRIu64 " pcm=%016" PRIx64 " state=%016" PRIx64 "\n", t.frames, t.pcm_hash,
               t.state_hash);
  return t;
}
