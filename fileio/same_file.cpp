#include "same_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "printable.h"

namespace {

namespace fs = std::filesystem;

struct identity {
  bool exists = false;  // dev and ino are the file's
  dev_t dev = 0;
  ino_t ino = 0;
  fs::path place;  // the resolved path, for a name that exists not yet
  bool known = false;
};

identity identify(const named_file& f) {
  identity id;
  struct stat st {};
  if (f.path == "-") {
    if (::fstat(f.output ? STDOUT_FILENO : STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
      id.exists = id.known = true;
      id.dev = st.st_dev;
      id.ino = st.st_ino;
    }
    return id;
  }
  if (::stat(f.path.c_str(), &st) == 0) {
    id.exists = id.known = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
  }
  std::error_code ec;
  const fs::path abs = fs::absolute(f.path, ec);
  if (ec) return id;
  id.place = fs::weakly_canonical(abs, ec);
  id.known = !ec;
  return id;
}

}  // namespace

bool same_file(const named_file& a, const named_file& b) {
  if (a.path.empty() || b.path.empty()) return false;
  const identity x = identify(a), y = identify(b);
  if (!x.known || !y.known) return false;
  if (x.exists && y.exists) return x.dev == y.dev && x.ino == y.ino;
  // Standard streams that are no regular file never clash; a file that
  // exists is not a place where another is yet to be made.
  if (x.exists != y.exists || a.path == "-" || b.path == "-") return false;
  return x.place == y.place;
}

std::string output_clash(const std::vector<named_file>& files) {
  for (const named_file& o : files) {
    if (!o.output || o.path.empty()) continue;
    for (const named_file& x : files)
      if (&x != &o && same_file(o, x)) return o.flag + " " + printable(o.path) + " names " + x.what;
  }
  return "";
}
