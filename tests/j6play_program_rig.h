// Running the player's programs from a test: a scratch folder per test,
// the program's exit status and both output streams, and the little-endian
// reads of a WAV file's header.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace fs = std::filesystem;

// A path quoted for the shell, each piece appended (which also keeps
// GCC 12's string-concatenation warnings quiet).
inline std::string q(const fs::path& p) {
  std::string r(1, '\'');
  r += p.string();
  r += '\'';
  return r;
}

// The shell words that run one of the built programs: under
// J6PLAY_RUNNER (the emulator of a cross build; empty in a host build).
inline std::string program_command(const char* path) {
  std::string c = J6PLAY_RUNNER;
  c += ' ';
  c += q(path);
  return c;
}

struct run_result {
  int status;
  std::string out, err;
};

inline std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class J6playProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = make_scratch_dir("j6play-test");
    ASSERT_FALSE(dir.empty()) << "no scratch folder under " << fs::temp_directory_path();
  }
  void TearDown() override {
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Runs j6play (or another program) with `args`; `before` is shell text
  // put in front of it (a pipe into it, a ulimit).
  run_result run(const std::string& args, const std::string& before = "", const char* program = J6PLAY_PATH) {
    const fs::path out = dir / "stdout", err = dir / "stderr";
    std::string cmd = before;
    cmd += program_command(program);
    cmd += ' ';
    cmd += args;
    cmd += " >" + q(out) + " 2>" + q(err);
    const int rc = std::system(cmd.c_str());
    run_result r{WIFEXITED(rc) ? WEXITSTATUS(rc) : -1, slurp(out), slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  fs::path write_score(const std::string& text, const char* name = "score.txt") {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

  // Everything in the scratch folder apart from the scores (and the other
  // inputs, which are named *.txt too).
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() != ".txt") names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path dir;
};

inline uint32_t le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[at + i]);
  return v;
}
inline uint16_t le16(const std::string& s, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(s[at]) | static_cast<uint8_t>(s[at + 1]) << 8);
}

