// libFuzzer harness for the project record, the boundary between stored
// bytes and the live engine and performance records.
//
// Input byte 0 chooses the form of the record:
//   bit 0 set:   bytes 1..124 are the record itself (zero-padded);
//   bit 0 clear: the rest are (offset, value) edits of a valid captured record;
//   bit 1 set:   the checksum is recomputed afterwards, so the range rules decide.
// For every record: j6_project_valid agrees with the independent rules; a
// refused record leaves both live records byte for byte unchanged; an
// accepted one is loaded so that capturing again gives the same bytes.
//
// Build and run: tools/fuzz-project [seconds]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "j6_performance.h"
#include "performance_project_oracle.h"

namespace {

struct played_state {
  j6_engine engine;
  j6_performance perf;
  j6_engine engine_before;
  j6_performance perf_before;
  j6_project captured;
};

played_state* played() {
  static played_state s;
  j6_reset(&s.engine);
  j6_performance_init(&s.perf);
  j6_set_chord_enabled(&s.perf, &s.engine, 1);
  j6_set_chord_attack(&s.perf, 90);
  s.engine.osc_mode = 1;
  s.engine.safe = 1;
  j6_performance_keys(&s.perf, &s.engine, (1u << 22) | (1u << 3) | (1u << 11));
  static int16_t pcm[2 * 256];
  j6_performance_render(&s.perf, &s.engine, pcm, 256);
  j6_project_capture(&s.captured, &s.perf, &s.engine);
  s.engine_before = s.engine;
  s.perf_before = s.perf;
  return &s;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "project_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static played_state* s = played();
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  uint8_t rec[sizeof(j6_project)] = {};
  if (mode & 1) {
    std::memcpy(rec, data + 1, size - 1 < sizeof rec ? size - 1 : sizeof rec);
  } else {
    std::memcpy(rec, &s->captured, sizeof rec);
    for (size_t i = 1; i + 1 < size; i += 2) rec[data[i] % sizeof rec] = data[i + 1];
  }
  if (mode & 2) oracle_reseal(rec);

  j6_project pr;
  std::memcpy(&pr, rec, sizeof pr);
  const bool want = oracle_valid(rec);
  if (j6_project_valid(&pr) != (want ? 1 : 0)) fail("validity disagrees with the rules");
  const int applied = j6_project_apply(&pr, &s->perf, &s->engine);
  if (applied != (want ? 1 : 0)) fail("apply answer disagrees with validity");
  if (!want) {
    if (std::memcmp(&s->engine, &s->engine_before, sizeof s->engine) != 0) fail("refused record changed the engine");
    if (std::memcmp(&s->perf, &s->perf_before, sizeof s->perf) != 0) fail("refused record changed the performance");
    return 0;
  }
  j6_project again;
  j6_project_capture(&again, &s->perf, &s->engine);
  if (pr.chord_switch == J6_CHORDS_NEVER_SWITCHED) {
    // a never-switched record is captured as switched on
    if (again.chord_switch != J6_CHORDS_ON) fail("chord switch 0 not captured as on");
    pr.chord_switch = J6_CHORDS_ON;
    oracle_reseal(reinterpret_cast<uint8_t*>(&pr));
  }
  if (std::memcmp(&again, &pr, sizeof pr) != 0) fail("apply then capture does not give the record back");
  if (j6_project_valid(&again) != 1) fail("capture of an applied record is invalid");
  s->engine = s->engine_before;
  s->perf = s->perf_before;
  return 0;
}
