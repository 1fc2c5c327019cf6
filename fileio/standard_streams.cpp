#include "standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

void keep_standard_streams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is fd itself, since it is closed.
    const int opened = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != fd) ::close(opened);
  }
}

void output_to_stdout_as_dash(std::string* path) {
  if (path->empty() || *path == "-") return;
  struct stat named {}, out {};
  if (::stat(path->c_str(), &named) != 0 || ::fstat(STDOUT_FILENO, &out) != 0) return;
  // One character assigned rather than the literal "-", on which GCC 12
  // warns of an overlapping copy (-Wrestrict).
  if (named.st_dev == out.st_dev && named.st_ino == out.st_ino) path->assign(1, '-');
}

bool close_stdout(const char* program) {
  errno = 0;
  const bool flushed = std::fflush(stdout) == 0;
  int err = errno;
  const bool clean = !std::ferror(stdout);
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  if (err == 0) err = errno;
  if (flushed && clean && closed) return true;
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
               err != 0 ? std::strerror(err) : "a write failed");
  return false;
}
