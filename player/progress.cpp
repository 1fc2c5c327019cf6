#include "progress.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "j6_engine.h"

namespace {

// Time from `a` to `b` in milliseconds.
int64_t ms_between(const timespec& a, const timespec& b) {
  return (static_cast<int64_t>(b.tv_sec) - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000;
}

constexpr int64_t kQuietMs = 1000;    // no line for a render shorter than this
constexpr int64_t kRedrawMs = 250;

}  // namespace

void progress_start(render_progress* p, uint64_t total, bool wanted) {
  *p = render_progress{};
  p->on = wanted && isatty(STDERR_FILENO) == 1;
  p->total = total;
  clock_gettime(CLOCK_MONOTONIC, &p->start);
  p->shown = p->start;
}

void progress_add(render_progress* p, uint32_t frames) {
  p->done += frames;
  if (!p->on) return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t elapsed = ms_between(p->start, now);
  if (elapsed < kQuietMs || ms_between(p->shown, now) < kRedrawMs) return;
  p->shown = now;
  const uint64_t percent = p->total == 0 ? 100 : p->done * 100 / p->total;
  // The cursor is left at the start of the line, so that a report line
  // printed next (always longer) writes over it.
  std::fprintf(stderr, "j6play: %" PRIu64 " of %" PRIu64 " s rendered (%" PRIu64 " %%)\r", p->done / J6_SAMPLE_RATE,
               p->total / J6_SAMPLE_RATE, percent);
  std::fflush(stderr);
  p->visible = true;
}

void progress_end(render_progress* p) {
  if (!p->visible) return;
  // Spaces over the line, wider than any it held.
  std::fprintf(stderr, "%60s\r", "");
  std::fflush(stderr);
  p->visible = false;
}
