// The PCM and record hashes of every render workload (bench/workloads.h),
// with whichever variant the program links as j6_render_stereo.  Every
// variant prints the same lines (tests/golden/workload_hashes.txt), and so
// must the same workloads run on the small core.
//
// Per workload: setup, the warm-up frames, then one repetition of the
// measured frames, all in calls of the workload's block; "pcm" is FNV-1a 64
// over every rendered sample (two bytes each, little-endian), "state" over
// the record after the last call.
#include <cinttypes>
#include <cstdio>

#include "fnv.h"
#include "workloads.h"

namespace {

j6_engine e;
int16_t pcm[4096 * 2];

uint64_t render_hashed(uint64_t h, uint32_t frames, uint32_t block) {
  for (uint32_t done = 0; done < frames;) {
    const uint32_t n = frames - done < block ? frames - done : block;
    j6_render_stereo(&e, pcm, n);
    for (uint32_t i = 0; i < 2 * n; ++i) {
      const auto s = static_cast<uint16_t>(pcm[i]);
      const unsigned char bytes[2] = {static_cast<unsigned char>(s & 0xFF), static_cast<unsigned char>(s >> 8)};
      h = fnv1a64(h, bytes, 2);
    }
    done += n;
  }
  return h;
}

void print(const render_workload& w) {
  setup_workload(&e, w);
  uint64_t h = render_hashed(kFnv64Basis, w.warm_frames, w.block);
  h = render_hashed(h, w.frames, w.block);
  std::printf("%s pcm %016" PRIX64 " state %016" PRIX64 "\n", w.name, h, fnv1a64(kFnv64Basis, &e, sizeof e));
}

}  // namespace

int main() {
  for (const render_workload& w : kMainWorkload) print(w);
  for (const render_workload& w : kGridWorkload) print(w);
  return 0;
}
