// The progress line of a long render: on standard error, only when that is
// a terminal, and only once the render has taken more than a second, so
// that short runs, pipes and logs see nothing of it.  It is rewritten in
// place at most four times a second, the cursor left at its start (a
// carriage return, no line feed) so that the next report line on the same
// terminal writes over it, and cleared at the end.
#pragma once

#include <cstdint>
#include <ctime>

struct render_progress {
  bool on = false;       // false: nothing is ever printed
  uint64_t total = 0;    // frames the score renders
  uint64_t done = 0;
  timespec start{}, shown{};
  bool visible = false;  // a line is on the terminal now
};

// Starts counting `total` frames; `wanted` false (--quiet) or a standard
// error that is no terminal keeps it silent.
void progress_start(render_progress* p, uint64_t total, bool wanted);
// Counts `frames` more rendered, and redraws the line when it is due.
void progress_add(render_progress* p, uint32_t frames);
// Clears the line, if one is shown.
void progress_end(render_progress* p);
