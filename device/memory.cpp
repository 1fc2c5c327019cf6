// The four C library routines the compiler itself emits calls to (block
// copies and clears of records, the silent block's zero fill).  The image
// links no C library, so that any other library call is an unresolved
// symbol.  Aligned runs go a word at a time, as a C library's would, so
// that the device's counts do not charge the firmware for a byte loop.
// Built without the loop-idiom recognition that would turn these loops back
// into calls of themselves.
#include <cstddef>
#include <cstdint>

namespace {

using word = uint32_t __attribute__((may_alias));

bool aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3u) == 0; }

}  // namespace

extern "C" {

void* memcpy(void* dst, const void* src, size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  if (aligned(d) && aligned(s)) {
    for (; n >= 4; n -= 4, d += 4, s += 4) *reinterpret_cast<word*>(d) = *reinterpret_cast<const word*>(s);
  }
  while (n--) *d++ = *s++;
  return dst;
}

void* memmove(void* dst, const void* src, size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  const auto* s = static_cast<const unsigned char*>(src);
  if (d < s) {
    while (n--) *d++ = *s++;
  } else {
    while (n--) d[n] = s[n];
  }
  return dst;
}

void* memset(void* dst, int value, size_t n) {
  auto* d = static_cast<unsigned char*>(dst);
  const auto byte = static_cast<unsigned char>(value);
  for (; n && !aligned(d); --n) *d++ = byte;
  const uint32_t pattern = byte * 0x01010101u;
  for (; n >= 4; n -= 4, d += 4) *reinterpret_cast<word*>(d) = pattern;
  while (n--) *d++ = byte;
  return dst;
}

int memcmp(const void* a, const void* b, size_t n) {
  const auto* x = static_cast<const unsigned char*>(a);
  const auto* y = static_cast<const unsigned char*>(b);
  for (; n; --n, ++x, ++y)
    if (*x != *y) return *x < *y ? -1 : 1;
  return 0;
}

}  // extern "C"
