#include "rate_bridge.h"

#include <samplerate.h>

#include <cmath>
#include <cstring>
#include <new>

namespace {

constexpr int kConverter = SRC_SINC_MEDIUM_QUALITY;

double ratio_of(const rate_bridge* b) { return static_cast<double>(b->host_rate) / J6_SAMPLE_RATE; }

// How many output frames the converter owes at worst while it waits for
// the input its filter needs ahead: fed one frame at a time from cold, the
// largest gap between floor(fed * ratio) and what it has answered.
long converter_hold(double ratio) {
  int err = 0;
  SRC_STATE* s = src_new(kConverter, 2, &err);
  if (s == nullptr) return -1;
  float in[2] = {0, 0};
  float out[2 * 16];
  long fed = 0, got = 0, hold = 0;
  for (int i = 0; i < 4096; ++i) {
    SRC_DATA d{};
    d.data_in = in;
    d.input_frames = 1;
    d.data_out = out;
    d.output_frames = 16;
    d.src_ratio = ratio;
    if (src_process(s, &d) != 0) {
      hold = -1;
      break;
    }
    fed += d.input_frames_used;
    got += d.output_frames_gen;
    const long owed = static_cast<long>(std::floor(static_cast<double>(fed) * ratio)) - got;
    if (owed > hold) hold = owed;
  }
  src_delete(s);
  return hold;
}

// Hands the rendered engine frames the converter has not had yet to it and
// appends its answer to the FIFO.
void convert_rendered(rate_bridge* b, const plugin_core* core) {
  int16_t pcm[2 * J6_PLUGIN_BLOCK];
  while (b->pushed < core->rendered) {
    const uint64_t left = core->rendered - b->pushed;
    const auto n = static_cast<uint32_t>(left < J6_PLUGIN_BLOCK ? left : J6_PLUGIN_BLOCK);
    core_read(core, b->pushed, n, pcm);
    for (uint32_t i = 0; i < 2 * n; ++i) b->in_scratch[i] = static_cast<float>(pcm[i]) / 32768.0f;
    b->pushed += n;
    long offset = 0;
    while (offset < static_cast<long>(n)) {
      SRC_DATA d{};
      d.data_in = b->in_scratch + 2 * offset;
      d.input_frames = static_cast<long>(n) - offset;
      d.data_out = b->out_scratch;
      d.output_frames = b->out_scratch_frames;
      d.src_ratio = ratio_of(b);
      if (src_process(b->src, &d) != 0) return;
      for (long i = 0; i < d.output_frames_gen; ++i) {
        const uint32_t slot = static_cast<uint32_t>(b->produced % b->fifo_frames);
        b->fifo[2 * slot] = b->out_scratch[2 * i];
        b->fifo[2 * slot + 1] = b->out_scratch[2 * i + 1];
        ++b->produced;
      }
      offset += d.input_frames_used;
      if (d.input_frames_used == 0 && d.output_frames_gen == 0) return;
    }
  }
}

// Interleaved 16-bit frames as the host's two float channels, x as
// x / 32768 (exact: a power of two).  The buffers never overlap, which lets
// the compiler do it in vector registers.  Kept a call of its own so that
// tools/plugin-cost can tell the per-sample output from the rest of run().
[[gnu::noinline]] void to_float(const int16_t* __restrict pcm, uint32_t n, float* __restrict left,
                                float* __restrict right) {
  for (uint32_t k = 0; k < n; ++k) {
    left[k] = static_cast<float>(pcm[2 * k]) * (1.0f / 32768.0f);
    right[k] = static_cast<float>(pcm[2 * k + 1]) * (1.0f / 32768.0f);
  }
}

}  // namespace

// The latency for a timeline delay of `delay` engine frames.  The engine
// frame a host frame falls on is rounded down, so the timeline may stand
// up to one engine frame short of the host's time: sample-accurate that
// frame lies inside the block delay (the timeline is at most 255 frames
// behind), on device blocks it is paid on its own.
static uint32_t latency_for(const rate_bridge* b, uint32_t delay) {
  if (b->host_rate == J6_SAMPLE_RATE) return delay;
  const uint32_t behind = delay > 1 ? delay : 1;
  return static_cast<uint32_t>(std::ceil(behind * ratio_of(b))) + b->hold + 2;
}

bool bridge_open(rate_bridge* b, double host_rate, uint32_t delay) {
  std::memset(b, 0, sizeof(*b));
  if (!(host_rate >= 1000.0 && host_rate <= 1536000.0)) return false;
  b->host_rate = static_cast<uint32_t>(std::lround(host_rate));
  if (b->host_rate == J6_SAMPLE_RATE) {
    b->latency = delay;
    b->piece = J6_PLUGIN_PIECE;
    return true;
  }
  const double ratio = ratio_of(b);
  const long hold = converter_hold(ratio);
  if (hold < 0) return false;
  b->hold = static_cast<uint32_t>(hold);
  // Each piece may add at most J6_PLUGIN_PIECE engine frames to the timeline.
  const double piece = std::floor((J6_PLUGIN_PIECE - 1) * ratio);
  b->piece = piece < 1 ? 1 : piece > J6_PLUGIN_PIECE ? J6_PLUGIN_PIECE : static_cast<uint32_t>(piece);
  b->out_scratch_frames = static_cast<uint32_t>(std::ceil(J6_PLUGIN_BLOCK * ratio)) + 64;
  // Room for the longest latency either timing has.
  b->fifo_frames = latency_for(b, J6_PLUGIN_BLOCK) + b->piece + b->out_scratch_frames + 64;
  b->latency = latency_for(b, delay);

  int err = 0;
  b->src = src_new(kConverter, 2, &err);
  b->in_scratch = new (std::nothrow) float[2 * J6_PLUGIN_BLOCK];
  b->out_scratch = new (std::nothrow) float[2 * b->out_scratch_frames];
  b->fifo = new (std::nothrow) float[2 * static_cast<size_t>(b->fifo_frames)];
  if (b->src == nullptr || b->in_scratch == nullptr || b->out_scratch == nullptr || b->fifo == nullptr) {
    bridge_close(b);
    return false;
  }
  return true;
}

void bridge_close(rate_bridge* b) {
  if (b->src != nullptr) src_delete(b->src);
  delete[] b->in_scratch;
  delete[] b->out_scratch;
  delete[] b->fifo;
  b->src = nullptr;
  b->in_scratch = b->out_scratch = b->fifo = nullptr;
}

void bridge_restart(rate_bridge* b, uint32_t delay) {
  if (b->src != nullptr) src_reset(b->src);
  b->latency = latency_for(b, delay);
  b->pushed = b->produced = b->underruns = 0;
}

void bridge_output(rate_bridge* b, const plugin_core* core, uint64_t from, uint32_t frames, float* left,
                   float* right) {
  if (b->src == nullptr) {
    // Host frame h plays engine frame h - latency; before that, silence.
    uint32_t i = 0;
    for (; i < frames && from + i < b->latency; ++i) left[i] = right[i] = 0.0f;
    while (i < frames) {
      uint32_t n;
      const int16_t* pcm = core_frames(core, from + i - b->latency, &n);
      if (n > frames - i) n = frames - i;
      to_float(pcm, n, left + i, right + i);
      i += n;
    }
    return;
  }
  convert_rendered(b, core);
  for (uint32_t i = 0; i < frames; ++i) {
    const uint64_t h = from + i;
    float l = 0, r = 0;
    if (h >= b->latency) {
      const uint64_t k = h - b->latency;
      if (k < b->produced) {
        const uint32_t slot = static_cast<uint32_t>(k % b->fifo_frames);
        l = b->fifo[2 * slot];
        r = b->fifo[2 * slot + 1];
      } else {
        ++b->underruns;
      }
    }
    left[i] = l;
    right[i] = r;
  }
}
