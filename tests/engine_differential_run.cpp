// The long differential run: tests/engine_differential.h for as many
// blocks as asked, with a progress line every 10000 blocks and, at the end, what the run
// reached.
//
// usage: engine_differential_run [--seed N] [--blocks N]
// Exit status 0 when every block agreed, 1 at the first disagreement (its
// message replays it), 2 on a usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "engine_differential.h"

int main(int argc, char** argv) {
  uint32_t seed = 1;
  uint64_t blocks = 100000;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    if (i + 1 < argc && std::strcmp(argv[i], "--seed") == 0) {
      seed = static_cast<uint32_t>(std::strtoul(argv[++i], &end, 0));
    } else if (i + 1 < argc && std::strcmp(argv[i], "--blocks") == 0) {
      blocks = std::strtoull(argv[++i], &end, 0);
    }
    if (!end || *end) {
      std::fprintf(stderr, "usage: %s [--seed N] [--blocks N] (not '%s')\n", argv[0], argv[i]);
      return 2;
    }
  }
  diff_coverage coverage;
  const uint64_t chunk = 10000;
  const std::time_t start = std::time(nullptr);
  for (uint64_t done = 0; done < blocks;) {
    const uint64_t n = blocks - done < chunk ? blocks - done : chunk;
    // one run, continued: the scenario restarts from the reset every chunk
    // with a seed of its own, so a failure replays from its printed seed
    const uint32_t chunk_seed = seed + static_cast<uint32_t>(done / chunk) * 0x9E3779B9u;
    const std::string failure = run_differential(chunk_seed, n, coverage);
    if (!failure.empty()) {
      std::printf("FAIL %s\nreplay: %s --seed 0x%08X --blocks %llu\n", failure.c_str(), argv[0], chunk_seed,
                  static_cast<unsigned long long>(n));
      return 1;
    }
    done += n;
    std::printf("seed 0x%08X: %llu of %llu blocks agree (%lld s)\n", seed, static_cast<unsigned long long>(done),
                static_cast<unsigned long long>(blocks), static_cast<long long>(std::time(nullptr) - start));
    std::fflush(stdout);
  }
  std::printf("PASS seed 0x%08X: %s\n", seed, coverage.summary().c_str());
  const std::string missing = coverage.missing();
  if (!missing.empty()) std::printf("not reached: %s\n", missing.c_str());
  return 0;
}
