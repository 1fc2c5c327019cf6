// Outside text (a path, a score token) as it may appear in a message on a
// terminal: printable ASCII stays as it is, a backslash is doubled, and
// every other byte, a control character, an escape sequence's ESC or a
// byte of a multi-byte character, is written as \xNN.  A message can then
// neither move the cursor nor split into lines of its own.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

std::string printable(std::string_view text);

// The same for a token quoted in a message, cut after `max_bytes` bytes of
// the token (marked "...") so that a line of megabytes stays one short line.
std::string printable_token(std::string_view token, size_t max_bytes = 40);
