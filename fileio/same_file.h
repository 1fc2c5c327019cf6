// Whether an output of a program would replace one of its inputs, or two
// of its outputs would be one file: checked before anything is written.
#pragma once

#include <string>
#include <vector>

// One file named on a command line.  "-" is standard input for an input
// and standard output for an output; it counts as a file only when that
// stream is a regular file (`prog - -o out < out` is refused too).
struct named_file {
  std::string path;  // empty: not given, never a clash
  bool output;
  std::string flag;  // how an output is named in the message: "-o"
  std::string what;  // how the file is named as the other one: "the score"
};

// True when `a` and `b` reach one file: the same existing file (through
// hard links and symbolic links too), or, where one does not exist yet,
// the same place once `.`, `..` and symbolic links are resolved.
bool same_file(const named_file& a, const named_file& b);

// The first output that names another of the files, as
// "FLAG PATH names WHAT"; empty when there is none.
std::string output_clash(const std::vector<named_file>& files);
