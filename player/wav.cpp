/*
 * Builds the WAV header and converts samples to bytes, both through helpers that store the low
 * byte first whatever the host's byte order.
 */
#include "wav.h"

#include <cstring>

#include "j6_engine.h"

namespace {

void put_u16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void put_u32(uint8_t* p, uint32_t v) {
  put_u16(p, static_cast<uint16_t>(v));
  put_u16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

std::array<uint8_t, kWavHeaderBytes> wav_header(uint32_t frames) {
  constexpr uint16_t kChannels = 2;
  constexpr uint16_t kBits = 16;
  // Stays within 32 bits only while frames is at most kWavMaxFrames. 1000 frames give 4000 data
  // bytes and a RIFF size of 36 + 4000 = 4036.
  const uint32_t data_bytes = frames * kWavBytesPerFrame;
  std::array<uint8_t, kWavHeaderBytes> h{};
  uint8_t* p = h.data();
  std::memcpy(p, "RIFF", 4);
  put_u32(p + 4, static_cast<uint32_t>(kWavHeaderBytes - 8) + data_bytes);
  std::memcpy(p + 8, "WAVE", 4);
  std::memcpy(p + 12, "fmt ", 4);
  put_u32(p + 16, 16);  // size of the format chunk
  put_u16(p + 20, 1);   // integer PCM
  put_u16(p + 22, kChannels);
  put_u32(p + 24, J6_SAMPLE_RATE);
  // Bytes per second: 44100 * 4 = 176400.
  put_u32(p + 28, J6_SAMPLE_RATE * kWavBytesPerFrame);
  put_u16(p + 32, static_cast<uint16_t>(kWavBytesPerFrame));
  put_u16(p + 34, kBits);
  std::memcpy(p + 36, "data", 4);
  put_u32(p + 40, data_bytes);
  return h;
}

void wav_samples_le(const int16_t* samples, size_t n, uint8_t* bytes) {
  for (size_t i = 0; i < n; ++i) put_u16(bytes + 2 * i, static_cast<uint16_t>(samples[i]));
}
