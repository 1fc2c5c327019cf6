/*
 * Escapes text one byte at a time, keeping no state between bytes; tokens are cut first, then
 * escaped the same way.
 */
#include "printable.h"

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    // Where char is signed, byte 0xE9 would be negative and index kHex out of bounds; unsigned, it
    // gives \xe9.
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b <= 0x7E) {
      out += ch;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    }
  }
  return out;
}

std::string printable_token(std::string_view token, size_t max_bytes) {
  if (token.size() <= max_bytes) return printable(token);
  // Cutting before escaping never splits an escape, but 40 bytes can still print as 160 characters
  // plus the dots.
  return printable(token.substr(0, max_bytes)) + "...";
}
