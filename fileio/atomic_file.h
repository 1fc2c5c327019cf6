// An output file that appears under its name whole or not at all: bytes go
// to a temporary file beside the target, and only a complete, flushed and
// synced file is renamed over it.  A failed or abandoned write leaves the
// target as it was and removes the temporary file.
//
// The target is what the name leads to: a symbolic link is followed to the
// file it names (which is replaced; the link stays), and the new file keeps
// the mode of the file it replaces, or takes 0666 less the umask when there
// was none, as any other new file of this user would.  A target that
// exists must be a regular file this user may write: a directory, a device
// or a read-only file is refused before anything is created.  The name
// "-" is standard output, written straight through: there is nothing to
// rename, but a failed write is still reported by finish.
#pragma once

#include <sys/types.h>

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
  // Appends bytes; a failure is remembered and reported by finish.
  void write(const void* data, size_t n);
  // Whether a write has failed already (the rest is then wasted work).
  bool failed() const { return write_errno_ != 0; }
  // Flushes, syncs and closes the temporary file; on a failure removes it.
  // After this only publish is left, so that several outputs can all be
  // complete before the first of them replaces its target.
  bool finish(std::string* error);
  // Renames the finished temporary file onto the target.
  bool publish(std::string* error);
  bool is_open() const { return f_ != nullptr; }
  bool is_finished() const { return finished_; }
  // finish, then publish.
  bool commit(std::string* error) { return finish(error) && publish(error); }
  // Closes and removes the temporary file, if one is open.
  void abandon();

  // From then on, an interrupt, hang-up or termination first removes every
  // temporary file still open, then ends the program as the signal would
  // have.  A broken pipe and a file-size limit show as failed writes
  // instead, so that the program can report them and keep its files.
  static void remove_on_signals();

 private:
  std::string path_;    // as the user wrote it, for messages
  std::string target_;  // the file that is replaced: path_ with its links followed
  std::string tmp_;
  FILE* f_ = nullptr;
  bool to_stdout_ = false;
  mode_t mode_ = 0;
  int write_errno_ = 0;
  bool finished_ = false;

  bool fail(int err, std::string* error);
  void remove_temp();
};

// The mkstemp template of the temporary file beside `target`: the target's
// own name and ".tmp-XXXXXX", the name cut so that the whole stays within
// NAME_MAX (a target name that long would otherwise leave no room).
std::string atomic_temp_template(const std::string& target);
