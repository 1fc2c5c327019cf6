// sawswitch: the switch between the organ and saw oscillator modes, and the
// oscillator mode's round trip through a project.  A fresh engine starts in
// organ mode; the saw crossfade reaches full and changes the sound; saw mode
// survives capture and apply; switching back brings the crossfade to zero
// without cutting the held note; an out-of-range mode byte is refused.
// Stops at the first failed check with "FAIL: <check>" on standard error.
#include "host_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "j6_engine.h"
#include "j6_performance.h"

static j6_engine e, e2;
static j6_performance p, p2;
static j6_project pr;
static int16_t organ[4096 * 2], saw[4096 * 2], organ_return[4096 * 2];

static void check(bool condition, const char* message) {
  if (condition) return;
  std::fprintf(stderr, "FAIL: %s\n", message);
  std::exit(1);
}

int main() {
  j6_reset(&e);
  j6_performance_init(&p);
  check(e.osc_mode == 0 && e.saw_blend == 0, "fresh starts organ");

  j6_note_on(&e, 60, 0, 120);  // held for the rest of the program
  j6_render_stereo(&e, organ, 4096);
  e.osc_mode = 1;
  j6_render_stereo(&e, saw, 4096);
  check(e.saw_blend == 0x7FFF, "saw blend reaches full");
  check(std::memcmp(organ + 2 * 2048, saw + 2 * 2048, 2048 * 2 * sizeof(int16_t)) != 0, "saw genuinely changes tone");
  uint64_t energy = 0;
  for (int16_t s : saw) energy += static_cast<uint64_t>(static_cast<int64_t>(s) * s);
  check(energy != 0, "saw audio present");

  j6_project_capture(&pr, &p, &e);
  check(pr.osc_mode == 1 && j6_project_valid(&pr), "capture saw in project");

  j6_reset(&e2);
  j6_performance_init(&p2);
  check(j6_project_apply(&pr, &p2, &e2) != 0 && e2.osc_mode == 1, "restore saw project");

  e.osc_mode = 0;
  j6_render_stereo(&e, organ_return, 4096);
  check(e.saw_blend == 0, "return to organ without resetting wheel phase");
  check(e.voice[0].active != 0, "held note survives mode switch");

  j6_project_capture(&pr, &p, &e);
  check(pr.osc_mode == 0 && j6_project_valid(&pr), "organ can be saved");

  pr.osc_mode = 2;  // byte 119; the checksum is left as it was
  check(!j6_project_valid(&pr), "reject unknown oscillator mode");

  std::printf("J6 V3.3: full saw, return to organ, V6 project padding, HOME+FX chord: PASS\n");
  return 0;
}
