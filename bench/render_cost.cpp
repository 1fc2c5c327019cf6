// Render cost driver: sets up one workload (bench/workloads.h), renders its
// warm-up, then renders the measured frames with the chosen variant.
//
// usage: render_cost VARIANT WORKLOAD           for callgrind
//        render_cost --time RUNS VARIANT WORKLOAD
//   VARIANT  A | a | b | c, or a, b or c with the fast core's kernel named
//            (engine/wheel_kernel.h): b:split, b:table, b:sse2, b:avx2;
//            the plain letter takes the best kernel the processor runs
//   WORKLOAD chord dense burst idle, or a grid name such as 6-ROCK-steady
//   --list   prints every workload name
//
// Under callgrind, run with --instr-atstart=no --collect-atstart=no: the
// driver switches instrumentation on after the warm-up and collects only
// inside each measured render call, so the counts are the render call's
// alone.  It prints "frames N", the measured frames to divide them by.
//
// --time prints the median of RUNS runs in nanoseconds per stereo frame,
// each run timing 32768 or more frames with the clock around the render
// calls only (a burst workload is set up again for every 1024 frames).
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "monotonic.h"
#include "render_variants.h"
#include "wheel_kernel.h"
#include "workloads.h"

unsigned sink;  // keeps the rendered samples observable

namespace {

using render_fn = void (*)(j6_engine*, int16_t*, uint32_t);

j6_engine e;
int16_t pcm[4096 * 2];

constexpr uint32_t kTimedFrames = 32768;

// The variant and kernel of a VARIANT:KERNEL argument.
char chosen_variant;
wheel_kernel chosen_kernel;
void render_chosen(j6_engine* engine, int16_t* out, uint32_t frames) {
  render_fast_with(chosen_variant, chosen_kernel, engine, out, frames);
}

// render_chosen for "a:sse2" and the like; null when v names no such pair
// or the kernel is not available here.
render_fn with_kernel(const char* v) {
  if (std::strlen(v) < 3 || std::strchr("abc", v[0]) == nullptr || v[1] != ':') return nullptr;
  for (int k = 0; k < kWheelKernels; ++k)
    if (std::strcmp(v + 2, kWheelKernelName[k]) == 0 && wheel_kernel_available(static_cast<wheel_kernel>(k))) {
      chosen_variant = v[0];
      chosen_kernel = static_cast<wheel_kernel>(k);
      return render_chosen;
    }
  return nullptr;
}

void render_frames(render_fn render, uint32_t frames, uint32_t block, bool collect) {
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = std::min(block, frames - done);
    if (collect) CALLGRIND_TOGGLE_COLLECT;
    render(&e, pcm, n);
    if (collect) CALLGRIND_TOGGLE_COLLECT;
    sink += static_cast<unsigned>(pcm[0]);
    done += n;
  }
}

// Seconds spent inside the render calls of one repetition.
double timed_repetition(render_fn render, const render_workload& w) {
  double spent = 0;
  for (uint32_t done = 0; done < w.frames;) {
    const uint32_t n = std::min(w.block, w.frames - done);
    const double start = monotonic_seconds();
    render(&e, pcm, n);
    spent += monotonic_seconds() - start;
    sink += static_cast<unsigned>(pcm[0]);
    done += n;
  }
  return spent;
}

void warm(render_fn render, const render_workload& w) {
  setup_workload(&e, w);
  render_frames(render, w.warm_frames, w.block, false);
}

double median_ns_per_frame(render_fn render, const render_workload& w, int runs) {
  std::vector<double> ns;
  warm(render, w);
  const uint32_t reps = std::max<uint32_t>(1, kTimedFrames / w.frames);
  for (int run = 0; run < runs; ++run) {
    double spent = 0;
    for (uint32_t rep = 0; rep < reps; ++rep) {
      if (w.burst) warm(render, w);
      spent += timed_repetition(render, w);
    }
    ns.push_back(spent * 1e9 / (static_cast<double>(reps) * w.frames));
  }
  std::sort(ns.begin(), ns.end());
  return ns[ns.size() / 2];
}

int usage(const char* prog) {
  std::fprintf(stderr, "usage: %s [--time RUNS] A|a|b|c[:KERNEL] WORKLOAD\n       %s --list\n", prog, prog);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const render_workload& w : kMainWorkload) std::printf("%s\n", w.name);
    for (const render_workload& w : kGridWorkload) std::printf("%s\n", w.name);
    return 0;
  }
  int runs = 0;
  int arg = 1;
  if (argc == 5 && std::strcmp(argv[1], "--time") == 0) {
    runs = std::atoi(argv[2]);
    if (runs < 1) {
      std::fprintf(stderr, "%s: --time needs a run count of 1 or more, not '%s'\n", argv[0], argv[2]);
      return 2;
    }
    arg = 3;
  } else if (argc != 3) {
    return usage(argv[0]);
  }
  render_fn render = nullptr;
  const char* v = argv[arg];
  if (std::strcmp(v, "A") == 0) render = j6_render_stereo_A;
  if (std::strcmp(v, "a") == 0) render = j6_render_stereo_a;
  if (std::strcmp(v, "b") == 0) render = j6_render_stereo_b;
  if (std::strcmp(v, "c") == 0) render = j6_render_stereo_c;
  if (!render) render = with_kernel(v);
  if (!render) {
    std::fprintf(stderr, "%s: unknown variant '%s' (A, a, b or c, or b:KERNEL with a kernel this processor runs)\n",
                 argv[0], v);
    return 2;
  }
  const render_workload* w = find_workload(argv[arg + 1]);
  if (!w) {
    std::fprintf(stderr, "%s: unknown workload '%s' (see --list)\n", argv[0], argv[arg + 1]);
    return 2;
  }
  if (runs > 0) {
    std::printf("ns %.1f\n", median_ns_per_frame(render, *w, runs));
    return 0;
  }
  warm(render, *w);
  CALLGRIND_START_INSTRUMENTATION;
  render_frames(render, w->frames, w->block, true);
  CALLGRIND_STOP_INSTRUMENTATION;
  std::printf("frames %u\n", w->frames);
  return 0;
}
