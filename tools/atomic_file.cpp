#include "atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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
    unlink(tmp_.c_str());
    tmp_.clear();
  }
}
