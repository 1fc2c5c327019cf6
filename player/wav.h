// The WAV container the player writes: one RIFF file, PCM format, 44100 Hz,
// two channels, 16-bit samples, interleaved left first, little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr size_t kWavHeaderBytes = 44;
inline constexpr uint32_t kWavBytesPerFrame = 4;
// The RIFF size word counts everything after its own 8 bytes and is 32-bit,
// which bounds the frames one file can hold.
inline constexpr uint64_t kWavMaxFrames = (UINT32_MAX - (kWavHeaderBytes - 8)) / kWavBytesPerFrame;

// The 44-byte header of a file holding `frames` stereo frames
// (frames <= kWavMaxFrames).
std::array<uint8_t, kWavHeaderBytes> wav_header(uint32_t frames);

// Stores `n` samples as little-endian bytes into `bytes` (2 * n of them).
void wav_samples_le(const int16_t* samples, size_t n, uint8_t* bytes);
