#include "input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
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

// Opens the input, checks its type and reads at most `cap` bytes of it
// into `data`.  A regular file longer than `refuse_above` is refused on
// its size before anything is read or reserved.  The bound is 64-bit
// because a file may be longer than size_t can say on a 32-bit host, and
// reading only the head of such a file must not refuse it.
input_read read_some(const std::string& path, size_t cap, unsigned long long refuse_above, std::string* data,
                     std::string* error) {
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
  }
  if (S_ISREG(st.st_mode)) {
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size > refuse_above) return too_large(path, static_cast<size_t>(refuse_above), error);
    data->reserve(size < cap ? static_cast<size_t>(size) : cap);
  }
  char chunk[kChunk];
  while (data->size() < cap) {
    const size_t room = cap - data->size();
    const ssize_t n = ::read(in.fd, chunk, room < kChunk ? room : kChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(path, std::strerror(errno), error);
    if (n == 0) break;
    data->append(chunk, static_cast<size_t>(n));
  }
  return input_read::ok;
}

}  // namespace

std::string input_name(const std::string& path) { return path == "-" ? "standard input" : printable(path); }

input_read read_input(const std::string& path, size_t limit, std::string* bytes, std::string* error) {
  bytes->clear();
  std::string data;
  // At most one byte past the limit is ever read: enough to know.
  const input_read r = read_some(path, limit < SIZE_MAX ? limit + 1 : limit, limit, &data, error);
  if (r != input_read::ok) return r;
  if (data.size() > limit) return too_large(path, limit, error);
  *bytes = std::move(data);
  return input_read::ok;
}

input_read read_input_head(const std::string& path, size_t n, std::string* bytes, std::string* error) {
  bytes->clear();
  std::string data;
  const input_read r = read_some(path, n, ULLONG_MAX, &data, error);
  if (r != input_read::ok) return r;
  if (data.size() < n) {
    *error = input_name(path) + " is " + std::to_string(data.size()) + " bytes long, shorter than the " +
             std::to_string(n) + " bytes it must hold";
    return input_read::too_short;
  }
  *bytes = std::move(data);
  return input_read::ok;
}
