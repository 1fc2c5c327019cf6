// Reading one input of a host program: a regular file named on the
// command line, or standard input for "-".
//
// Anything else named as a file, a directory, a device, a FIFO or a
// socket, is refused before a byte is read: a directory would otherwise
// read as an empty input and a FIFO could block for ever.  An input longer
// than the caller's limit is refused without being read whole: a regular
// file on its size, before any memory is taken for it, standard input (or
// a file still growing) as soon as one byte more than the limit has
// arrived.
#pragma once

#include <cstddef>
#include <string>

enum class input_read { ok, unreadable, too_large, too_short };

// Fills `bytes` with the input at `path` ("-": standard input).  On a
// refusal, `error` is a message naming the input (escaped) and the reason.
input_read read_input(const std::string& path, size_t limit, std::string* bytes, std::string* error);

// Fills `bytes` with the first `n` bytes of the input at `path`; an input
// shorter than that is refused as too_short.  The rest is never read.
input_read read_input_head(const std::string& path, size_t n, std::string* bytes, std::string* error);

// The name of `path` in messages: "standard input" for "-", else the path
// escaped for the terminal.
std::string input_name(const std::string& path);
