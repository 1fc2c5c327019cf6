#include "atomic_file.h"

#include <fcntl.h>
#include <limits.h>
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
constexpr size_t kPathMax = PATH_MAX;
char pending[kSlots][kPathMax];
volatile sig_atomic_t pending_set[kSlots];

int remember(const std::string& tmp) {
  if (tmp.size() >= kPathMax) return ENAMETOOLONG;
  for (int i = 0; i < kSlots; ++i)
    if (!pending_set[i]) {
      std::memcpy(pending[i], tmp.c_str(), tmp.size() + 1);
      pending_set[i] = 1;
      return 0;
    }
  return EMFILE;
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

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// `path` with every symbolic link of its last component followed, so that
// writing replaces the file a link names and leaves the link in place.  A
// link whose file does not exist yet leads to where it would be.
bool follow_links(const std::string& path, std::string* target, int* err) {
  std::string p = path;
  // As many links as the kernel itself follows before giving up.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      *target = p;
      return true;
    }
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf);
    if (n < 0 || static_cast<size_t>(n) >= sizeof buf) {
      *err = n < 0 ? errno : ENAMETOOLONG;
      return false;
    }
    const std::string to(buf, static_cast<size_t>(n));
    p = to[0] == '/' || p.find('/') == std::string::npos ? to : folder_of(p) + "/" + to;
  }
  *err = ELOOP;
  return false;
}

}  // namespace

std::string atomic_temp_template(const std::string& target) {
  static constexpr char kSuffix[] = ".tmp-XXXXXX";
  constexpr size_t kSuffixBytes = sizeof kSuffix - 1;
  const size_t slash = target.rfind('/');
  const size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  std::string name = target.substr(name_at);
  if (name.size() > NAME_MAX - kSuffixBytes) name.resize(NAME_MAX - kSuffixBytes);
  return target.substr(0, name_at) + name + kSuffix;
}

void atomic_file::remove_on_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, remove_pending_and_die);
  // A closed pipe and a file-size limit make the write fail (EPIPE,
  // EFBIG), which finish reports and cleans up, instead of the signal
  // killing the program with its other outputs half done.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool atomic_file::open(const std::string& path, std::string* error) {
  abandon();
  path_ = path;
  write_errno_ = 0;
  finished_ = false;
  if (path == "-") {
    to_stdout_ = true;
    f_ = stdout;
    return true;
  }
  to_stdout_ = false;
  int err = 0;
  if (!follow_links(path, &target_, &err)) return fail(err, error);
  // Renaming over a directory fails only at the end, after all the work,
  // and renaming over a device or a read-only file would replace it: refuse
  // such targets before anything is written.
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    const char* why = S_ISDIR(st.st_mode) ? "it is a directory" : !S_ISREG(st.st_mode) ? "not a regular file" : nullptr;
    if (why == nullptr && ::access(target_.c_str(), W_OK) != 0) why = std::strerror(errno);
    if (why != nullptr) {
      *error = "cannot write " + printable(path) + ": " + why;
      return false;
    }
    mode_ = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode_ = 0666 & ~mask;
  }
  // The temporary file lives in the target's folder so that the final
  // rename stays on one file system and is atomic.  The signals that
  // remove it wait until its name is remembered: one arriving between the
  // creation and the remembering would leave the file behind.
  sigset_t cleanup_signals, before;
  sigemptyset(&cleanup_signals);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&cleanup_signals, sig);
  sigprocmask(SIG_BLOCK, &cleanup_signals, &before);
  std::string tmpl = atomic_temp_template(target_);
  const int fd = mkstemp(tmpl.data());
  const int create_errno = errno;
  if (fd >= 0) err = remember(tmpl);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) return fail(create_errno, error);
  // mkstemp creates the file private: give it the mode the result must have.
  if (err != 0 || fchmod(fd, mode_) != 0 || (f_ = fdopen(fd, "wb")) == nullptr) {
    const int e = err != 0 ? err : errno;
    ::close(fd);
    unlink(tmpl.c_str());
    forget(tmpl);
    return fail(e, error);
  }
  tmp_ = tmpl;
  return true;
}

void atomic_file::write(const void* data, size_t n) {
  if (f_ == nullptr || write_errno_ != 0 || n == 0) return;
  if (std::fwrite(data, 1, n, f_) != n) write_errno_ = errno != 0 ? errno : EIO;
}

void atomic_file::remove_temp() {
  // Removed before it is forgotten: a signal in between removes it again,
  // which is harmless, where the other order could leave it behind.
  if (tmp_.empty()) return;
  unlink(tmp_.c_str());
  forget(tmp_);
  tmp_.clear();
}

bool atomic_file::fail(int err, std::string* error) {
  *error = "cannot write " + (to_stdout_ ? std::string("standard output") : printable(path_)) + ": " +
           std::strerror(err);
  remove_temp();
  return false;
}

bool atomic_file::finish(std::string* error) {
  if (f_ == nullptr) {
    *error = "cannot write " + printable(path_) + ": not open";
    return false;
  }
  if (write_errno_ == 0 && std::fflush(f_) != 0) write_errno_ = errno;
  if (to_stdout_) {
    // Standard output stays open for whatever the program prints after.
    f_ = nullptr;
    if (write_errno_ != 0) return fail(write_errno_, error);
    finished_ = true;
    return true;
  }
  if (write_errno_ == 0 && fsync(fileno(f_)) != 0) write_errno_ = errno;
  const int close_rc = std::fclose(f_);
  f_ = nullptr;
  if (write_errno_ == 0 && close_rc != 0) write_errno_ = errno;
  if (write_errno_ != 0) return fail(write_errno_, error);
  finished_ = true;
  return true;
}

bool atomic_file::publish(std::string* error) {
  if (!finished_) {
    *error = "cannot write " + printable(path_) + ": not finished";
    return false;
  }
  finished_ = false;
  if (to_stdout_) return true;
  if (std::rename(tmp_.c_str(), target_.c_str()) != 0) return fail(errno, error);
  forget(tmp_);
  tmp_.clear();
  // The rename is kept across a power cut only once the folder is synced.
  const int dir = ::open(folder_of(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

void atomic_file::abandon() {
  finished_ = false;
  if (f_ != nullptr && !to_stdout_) std::fclose(f_);
  f_ = nullptr;
  remove_temp();
}
