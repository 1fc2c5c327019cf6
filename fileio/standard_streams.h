// Standard output is a file too: what a program prints must reach it, and
// a failed write or close is an error the program reports (exit status 1
// in every program here), not a silent success.
#pragma once

// Called first in main.  A standard stream the program was started without
// (`prog >&-`) is opened on /dev/null the wrong way round: no file the
// program opens later takes its number (a WAV file would otherwise receive
// the report lines), and a write to a closed standard output still fails,
// as it would have.
void keep_standard_streams();

// Flushes and closes standard output; on a failure prints
// "PROGRAM: cannot write standard output: REASON" on standard error and
// answers false.  Called once, at the end.
bool close_stdout(const char* program);
