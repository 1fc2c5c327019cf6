#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "printable.h"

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
  // Past a file-size limit, a write then fails with EFBIG, which commit
  // reports and cleans up, instead of the signal killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
}

bool atomic_file::open(const std::string& path, std::string* error) {
  abandon();
  path_ = path;
  // Renaming over a directory fails only at the end, after all the work,
  // and renaming over a device or a read-only file would replace it: refuse
  // such targets before anything is written.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    const char* why = S_ISDIR(st.st_mode) ? "it is a directory" : !S_ISREG(st.st_mode) ? "not a regular file" : nullptr;
    if (why == nullptr && ::access(path.c_str(), W_OK) != 0) why = std::strerror(errno);
    if (why != nullptr) {
      *error = "cannot write " + printable(path) + ": " + why;
      return false;
    }
  }
  // The temporary file lives in the target's folder so that the final
  // rename stays on one file system and is atomic.
  std::string tmpl = path + ".tmp-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) {
    *error = "cannot write " + printable(path) + ": " + std::strerror(errno);
    return false;
  }
  // mkstemp creates the file private; give the result the permissions any
  // other new file of this user would have.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  f_ = fdopen(fd, "wb");
  if (f_ == nullptr) {
    *error = "cannot write " + printable(path) + ": " + std::strerror(errno);
    ::close(fd);
    unlink(tmpl.c_str());
    return false;
  }
  tmp_ = tmpl;
  remember(tmp_);
  write_errno_ = 0;
  finished_ = false;
  return true;
}

void atomic_file::write(const void* data, size_t n) {
  if (f_ == nullptr || write_errno_ != 0 || n == 0) return;
  if (std::fwrite(data, 1, n, f_) != n) write_errno_ = errno != 0 ? errno : EIO;
}

bool atomic_file::failed(int err, std::string* error) {
  *error = "cannot write " + printable(path_) + ": " + std::strerror(err);
  forget(tmp_);
  unlink(tmp_.c_str());
  tmp_.clear();
  return false;
}

bool atomic_file::finish(std::string* error) {
  if (f_ == nullptr) {
    *error = "cannot write " + printable(path_) + ": not open";
    return false;
  }
  if (write_errno_ == 0 && std::fflush(f_) != 0) write_errno_ = errno;
  if (write_errno_ == 0 && fsync(fileno(f_)) != 0) write_errno_ = errno;
  int close_rc = std::fclose(f_);
  f_ = nullptr;
  if (write_errno_ == 0 && close_rc != 0) write_errno_ = errno;
  if (write_errno_ != 0) return failed(write_errno_, error);
  finished_ = true;
  return true;
}

bool atomic_file::publish(std::string* error) {
  if (!finished_) {
    *error = "cannot write " + printable(path_) + ": not finished";
    return false;
  }
  finished_ = false;
  if (std::rename(tmp_.c_str(), path_.c_str()) != 0) return failed(errno, error);
  forget(tmp_);
  tmp_.clear();
  return true;
}

void atomic_file::abandon() {
  finished_ = false;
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
