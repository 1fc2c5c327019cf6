// Counts heap allocations made by this thread while an alloc_watch lives.
// In a plain build the program's own malloc family forwards to the C
// library's; under AddressSanitizer the sanitizer's allocation hook counts.
#pragma once

#include <cstdint>

class alloc_watch {
 public:
  alloc_watch();
  ~alloc_watch();
  alloc_watch(const alloc_watch&) = delete;
  alloc_watch& operator=(const alloc_watch&) = delete;
  // Allocations since construction.
  uint64_t count() const;

 private:
  uint64_t start_;
};
