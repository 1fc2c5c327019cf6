// The number syntax of the host tools' inputs (score files, packer
// options): decimal or 0x-hex, no sign, no spaces, no octal.  Every
// character is checked before the range, so "12a" is not a number whatever
// its size, and overflow is caught digit by digit, so a long token never
// wraps into range.
#pragma once

#include <cstdint>
#include <string_view>

enum class number_read : uint8_t { ok, not_a_number, too_large };

inline number_read parse_number(std::string_view t, uint64_t max, uint64_t* value) {
  uint64_t base = 10;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    t.remove_prefix(2);
  }
  if (t.empty()) return number_read::not_a_number;
  uint64_t v = 0;
  bool fits = true;
  for (char ch : t) {
    uint64_t d;
    if (ch >= '0' && ch <= '9') {
      d = static_cast<uint64_t>(ch - '0');
    } else if (base == 16 && ch >= 'a' && ch <= 'f') {
      d = static_cast<uint64_t>(ch - 'a' + 10);
    } else if (base == 16 && ch >= 'A' && ch <= 'F') {
      d = static_cast<uint64_t>(ch - 'A' + 10);
    } else {
      return number_read::not_a_number;
    }
    if (d > max || v > (max - d) / base) fits = false;
    if (fits) v = v * base + d;
  }
  if (!fits) return number_read::too_large;
  *value = v;
  return number_read::ok;
}
