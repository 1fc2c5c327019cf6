// Standard output is a file too: what a program prints must reach it, and
// a failed write or close is an error the program reports (exit status 1
// in every program here), not a silent success.
#pragma once

#include <string>

// Called first in main.  A standard stream the program was started without
// (`prog >&-`) is opened on /dev/null the wrong way round: no file the
// program opens later takes its number (a WAV file would otherwise receive
// the report lines), and a write to a closed standard output still fails,
// as it would have.
void keep_standard_streams();

// An output path that names this program's own standard output
// (/dev/stdout, /dev/fd/1, or the file or pipe it was started with) is
// standard output: `path` becomes "-", so that it is written straight
// through.  Replacing it under a temporary name would leave the stream
// writing to a file no longer there, or fail on a pipe's non-path.
void output_to_stdout_as_dash(std::string* path);

// Flushes and closes standard output; on a failure prints
// "PROGRAM: cannot write standard output: REASON" on standard error and
// answers false.  Called once, at the end.
bool close_stdout(const char* program);
