#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

// The temporary names a signal handler must remove: fixed storage, since
// the handler may neither allocate nor take locks.
constexpr int kSlots = 4;
constexpr size_t kPathMax = 4096;
char pending[kSlots][kPathMax];
volatile sig_atomic_t pending_set[kSlots];

void remember(const std::string& tmp) {
  if (tmp.size() >= kPathMax) return;
  for (int i = 0; i < kSlots; ++i)
    if (!pending_set[i]) {
      std::memcpy(pending[i], tmp.c_str(), tmp.size() + 1);
      pending_set[i] = 1;
      return;
    }
}

void forget(const std::string& tmp) {
  for (int i = 0; i < kSlots; ++i)
    if (pending_set[i] && tmp == pending[i]) pending_set[i] = 0;
}

extern "C" void remove_pending_and_die(int sig) {
  for (int i = 0; i < kSlots; ++i)
    if (pending_set[i]) unlink(pending[i]);
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

void atomic_file::remove_on_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(sig, remove_pending_and_die);
}

bool atomic_file::open(const std::string& path, std::string* error) {
  abandon();
  path_ = path;
  // The temporary file lives in the target's folder so that the final
  // rename stays on one file system and is atomic.
  std::string tmpl = path + ".tmp-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp creates the file private; give the result the permissions any
  // other new file of this user would have.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  f_ = fdopen(fd, "wb");
  if (f_ == nullptr) {
    *error = "cannot write " + path + ": " + std::strerror(errno);
    ::close(fd);
    unlink(tmpl.c_str());
    return false;
  }
  tmp_ = tmpl;
  remember(tmp_);
  write_errno_ = 0;
  return true;
}

void atomic_file::write(const void* data, size_t n) {
  if (f_ == nullptr || write_errno_ != 0 || n == 0) return;
  if (std::fwrite(data, 1, n, f_) != n) write_errno_ = errno != 0 ? errno : EIO;
}

bool atomic_file::commit(std::string* error) {
  if (f_ == nullptr) {
    *error = "cannot write " + path_ + ": not open";
    return false;
  }
  if (write_errno_ == 0 && std::fflush(f_) != 0) write_errno_ = errno;
  if (write_errno_ == 0 && fsync(fileno(f_)) != 0) write_errno_ = errno;
  int close_rc = std::fclose(f_);
  f_ = nullptr;
  if (write_errno_ == 0 && close_rc != 0) write_errno_ = errno;
  if (write_errno_ == 0 && std::rename(tmp_.c_str(), path_.c_str()) != 0) write_errno_ = errno;
  forget(tmp_);
  if (write_errno_ != 0) {
    *error = "cannot write " + path_ + ": " + std::strerror(write_errno_);
    unlink(tmp_.c_str());
    tmp_.clear();
    return false;
  }
  tmp_.clear();
  return true;
}

void atomic_file::abandon() {
  if (f_ != nullptr) {
    std::fclose(f_);
    f_ = nullptr;
  }
  if (!tmp_.empty()) {
    forget(tmp_);
    unlink(tmp_.c_str());
    tmp_.clear();
  }
}
