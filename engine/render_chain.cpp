/*
 * Carries a frame's organ sum to two 16-bit samples. chain_setup fills the block's constants
 * first, frame_start opens each frame, and frame_chain closes it, deciding on silence before the
 * later stages run. Their running state sits in the engine record, so frames must be rendered in
 * order.
 */
#include "render_chain.h"

#include "conditioning.h"
#include "fixed_point.h"
#include "saw_blend.h"
#include "scanner.h"
#include "tails.h"

void chain_setup(j6_engine* e, chain_block* b) {
  b->headroom_target = headroom_setup(e);
  rotor_setup(e, &b->rotor);
  space_setup(e, &b->space);
  b->scanner_depth = scanner_depth(e);
  voicing_setup(e, &b->voicing);
}

void frame_start(j6_engine* e) {
  saw_blend_move(e, 128);
  if (++e->clock == 0) {
    // a wrapped clock skips 0 and no stale cache entry may match it
    e->clock = 1;
    for (uint32_t& s : e->wheel_stamp) s = 0;
  }
}

void frame_chain(j6_engine* e, const chain_block* b, uint32_t frame, bool sound, int32_t total, int16_t* out) {
  const frame_decision d = tail_decide(e, sound, total);
  if (d.kind == frame_kind::silent) {
    // The early return skips conditioning, voicing, scanner, rotor, space and guard for this
    // frame.
    silent_frame(e);
    out[0] = 0;
    out[1] = 0;
    return;
  }
  const int32_t x = condition_frame(e, b->headroom_target, d.t, d.u);
  int32_t left;
  int32_t right;
  if (e->safe != 0) {
    const int32_t v = scanner_process(e, voicing_safe(e, &b->voicing, x), b->scanner_depth);
    rotor_light(e, &b->rotor, frame, v, &left, &right);
  } else {
    const int32_t v = scanner_process(e, voicing_normal(e, &b->voicing, x), b->scanner_depth);
    rotor_full(e, &b->rotor, v, e->rock_mix, &left, &right);
  }
  space_process(e, &left, &right, &b->space);
  j6_output_guard(e, &left, &right);
  // The fade is applied after the guard, so the guard works on unfaded levels.
  out[0] = sat16(q15_mul_floor(left, e->out_fade));
  out[1] = sat16(q15_mul_floor(right, e->out_fade));
}
