#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "printable.h"

namespace {

constexpr size_t kChunk = 64 * 1024;

// Closes the descriptor it was given unless it is standard input.
struct input_fd {
  int fd;
  ~input_fd() {
    if (fd > STDIN_FILENO) ::close(fd);
  }
};

input_read fail(const std::string& path, const char* why, std::string* error) {
  *error = "cannot read " + input_name(path) + ": " + why;
  return input_read::unreadable;
}

input_read too_large(const std::string& path, size_t limit, std::string* error) {
  *error = input_name(path) + " is larger than the limit of " + std::to_string(limit) + " bytes";
  return input_read::too_large;
}

}  // namespace

std::string input_name(const std::string& path) { return path == "-" ? "standard input" : printable(path); }

input_read read_input(const std::string& path, size_t limit, std::string* bytes, std::string* error) {
  bytes->clear();
  const bool from_stdin = path == "-";
  // O_NONBLOCK: opening a FIFO without a writer must not wait; the
  // descriptor is refused below before it is ever read.
  input_fd in{from_stdin ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
  if (in.fd < 0) return fail(path, std::strerror(errno), error);
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) return fail(path, std::strerror(errno), error);
  if (!from_stdin) {
    if (S_ISDIR(st.st_mode)) return fail(path, "it is a directory", error);
    if (!S_ISREG(st.st_mode)) return fail(path, "not a regular file", error);
    if (static_cast<unsigned long long>(st.st_size) > limit) return too_large(path, limit, error);
  }

  std::string data;
  if (S_ISREG(st.st_mode)) data.reserve(static_cast<size_t>(st.st_size));
  char chunk[kChunk];
  for (;;) {
    // data.size() <= limit here, and at most one byte past the limit is
    // ever asked for.
    const size_t room = limit - data.size() + 1;
    const ssize_t n = ::read(in.fd, chunk, room < kChunk ? room : kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(path, std::strerror(errno), error);
    if (n == 0) break;
    data.append(chunk, static_cast<size_t>(n));
    if (data.size() > limit) return too_large(path, limit, error);
  }
  *bytes = std::move(data);
  return input_read::ok;
}
