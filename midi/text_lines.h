// The line syntax the player's text inputs share (scores, MIDI maps,
// project texts): `#` starts a comment, a line may end in CR LF, tokens
// are separated by spaces or tabs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "number.h"
#include "printable.h"

// A refused line: its 1-based number and a reason naming the offending token.
struct text_error {
  uint32_t line = 0;
  std::string reason;
};

// Takes the next line off `text` and returns it without its line end and
// comment.
inline std::string_view take_line(std::string_view* text) {
  const size_t nl = text->find('\n');
  std::string_view raw = text->substr(0, nl);
  text->remove_prefix(nl == std::string_view::npos ? text->size() : nl + 1);
  // A file edited on another system may end its lines with CR LF.
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  const size_t hash = raw.find('#');
  if (hash != std::string_view::npos) raw = raw.substr(0, hash);
  return raw;
}

inline std::vector<std::string_view> split_tokens(std::string_view line) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) tokens.push_back(line.substr(start, i - start));
  }
  return tokens;
}

// Checks of one line's tokens; each failure fills the error and answers false.
struct line_parser {
  uint32_t line;
  std::vector<std::string_view> tok;
  text_error* err;

  bool fail(std::string reason) {
    err->line = line;
    err->reason = std::move(reason);
    return false;
  }

  bool arity(size_t min_args, size_t max_args, const char* usage) {
    size_t n = tok.size() - 1;
    if (n >= min_args && n <= max_args) return true;
    return fail(std::string(n < min_args ? "missing argument" : "extra argument") + ": usage: " + usage);
  }

  // Operand `index` (1-based, after the command word) as a number in min..max.
  bool number(size_t index, const char* what, uint64_t max, uint32_t* out, uint64_t min = 0) {
    std::string_view t = tok[index];
    uint64_t v = 0;
    const number_read r = parse_number(t, max, &v);
    if (r == number_read::ok && v >= min) {
      *out = static_cast<uint32_t>(v);
      return true;
    }
    std::string head = std::string(what) + " '" + printable_token(t) + "'";
    if (r == number_read::not_a_number) return fail(head + " is not a number");
    return fail(head + " does not fit in " + std::to_string(min) + ".." + std::to_string(max));
  }

  // The same for a signed operand (min < 0 <= max): a '-' and then a number.
  bool signed_number(size_t index, const char* what, int32_t min, int32_t max, int32_t* out) {
    std::string_view t = tok[index];
    const bool negative = !t.empty() && t[0] == '-';
    if (negative) t.remove_prefix(1);
    uint64_t v = 0;
    const number_read r = parse_number(t, negative ? uint64_t(-int64_t{min}) : uint64_t(max), &v);
    if (r == number_read::ok) {
      *out = static_cast<int32_t>(negative ? -static_cast<int64_t>(v) : static_cast<int64_t>(v));
      return true;
    }
    std::string head = std::string(what) + " '" + printable_token(tok[index]) + "'";
    if (r == number_read::not_a_number) return fail(head + " is not a number");
    return fail(head + " does not fit in " + std::to_string(min) + ".." + std::to_string(max));
  }
};
