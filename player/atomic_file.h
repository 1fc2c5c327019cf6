// An output file that appears under its name whole or not at all: bytes go
// to a temporary file beside the target, and only a complete, flushed file
// is renamed over it.  A failed or abandoned write leaves the target as it
// was and removes the temporary file.  A target that exists must be a
// regular file this user may write: a directory, a device or a read-only
// file is refused before anything is created.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class atomic_file {
 public:
  atomic_file() = default;
  atomic_file(const atomic_file&) = delete;
  atomic_file& operator=(const atomic_file&) = delete;
  ~atomic_file() { abandon(); }

  // Creates the temporary file; on failure `error` names the path and why.
  bool open(const std::string& path, std::string* error);
  // Appends bytes; a failure is remembered and reported by commit.
  void write(const void* data, size_t n);
  // Flushes and closes the temporary file; on a failure removes it.  After
  // this only publish is left, so that several outputs can all be complete
  // before the first of them replaces its target.
  bool finish(std::string* error);
  // Renames the finished temporary file onto the target.
  bool publish(std::string* error);
  bool is_open() const { return f_ != nullptr; }
  bool is_finished() const { return finished_; }
  // finish, then publish.
  bool commit(std::string* error) { return finish(error) && publish(error); }
  // Closes and removes the temporary file, if one is open.
  void abandon();

  // From then on, an interrupt, hang-up, termination or broken pipe first
  // removes every temporary file still open, then ends the program as the
  // signal would have; a file-size limit shows as a failed write.
  static void remove_on_signals();

 private:
  std::string path_;
  std::string tmp_;
  FILE* f_ = nullptr;
  int write_errno_ = 0;
  bool finished_ = false;

  bool failed(int err, std::string* error);
};
