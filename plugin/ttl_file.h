// Writing one generated Turtle file of a bundle, for the programs that make
// the bundles at build time.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// Writes `text` to `path`; on failure says so on standard error, named
// after `program`, and answers false.
inline bool write_ttl_file(const char* program, const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "%s: cannot write %s: %s\n", program, path.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}
