// fuzz_layout's input form: an application image as a list of segments
// [image offset: u32 LE][count: u16 LE][count bytes] over an image that is
// otherwise 0xFF (like erased flash).  The image ends with its last segment
// (at most 602112 bytes); reads beyond it fail.  An image of 20 KiB whose
// middle is filler thus fuzzes as a few KiB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t sparse_image_max = 0x93000;

inline std::vector<uint8_t> sparse_image_decode(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image;
  for (size_t at = 0; at + 6 <= size;) {
    const size_t to = data[at] | size_t{data[at + 1]} << 8 | size_t{data[at + 2]} << 16 | size_t{data[at + 3]} << 24;
    size_t n = data[at + 4] | size_t{data[at + 5]} << 8;
    at += 6;
    if (n > size - at) n = size - at;
    if (to < sparse_image_max) {
      const size_t keep = to + n > sparse_image_max ? sparse_image_max - to : n;
      if (image.size() < to + keep) image.resize(to + keep, 0xFF);
      for (size_t i = 0; i < keep; ++i) image[to + i] = data[at + i];
    }
    at += n;
  }
  return image;
}

// Segments for every run that is not 0xFF filler (runs closer than 16 bytes
// merged); the last byte is always kept so the image keeps its length.
inline std::vector<uint8_t> sparse_image_encode(const std::vector<uint8_t>& image) {
  std::vector<uint8_t> out;
  const auto segment = [&](size_t from, size_t to) {
    for (size_t start = from; start < to; start += 0xFFFF) {
      const size_t n = to - start < 0xFFFF ? to - start : 0xFFFF;
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(start >> (8 * i)));
      out.push_back(static_cast<uint8_t>(n));
      out.push_back(static_cast<uint8_t>(n >> 8));
      out.insert(out.end(), image.begin() + static_cast<std::ptrdiff_t>(start), image.begin() + static_cast<std::ptrdiff_t>(start + n));
    }
  };
  size_t i = 0;
  while (i < image.size()) {
    if (image[i] == 0xFF && i + 1 != image.size()) {
      ++i;
      continue;
    }
    size_t end = i, gap = 0;
    for (size_t j = i; j < image.size() && gap < 16; ++j) {
      if (image[j] != 0xFF || j + 1 == image.size()) {
        end = j + 1;
        gap = 0;
      } else {
        ++gap;
      }
    }
    segment(i, end);
    i = end;
  }
  return out;
}
