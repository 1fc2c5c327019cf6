#include "project_file.h"

#include <cstring>
#include <filesystem>

#include "input_file.h"
#include "printable.h"
#include "project_text.h"

bool read_project_file(const std::string& path, j6_project* out, std::string* reason) {
  std::string bytes;
  if (read_input(path, kProjectFileMaxBytes, &bytes, reason) != input_read::ok) return false;
  if (bytes.size() == sizeof(j6_project) && bytes.compare(0, 4, "JJP6") == 0) {
    j6_project p;
    std::memcpy(&p, bytes.data(), sizeof p);
    if (const std::string why = project_fault(p); !why.empty()) {
      *reason = "not a valid project record: " + why;
      return false;
    }
    *out = p;
    return true;
  }
  text_error err;
  if (!parse_project(bytes, out, &err)) {
    *reason = (err.line != 0 ? "line " + std::to_string(err.line) + ": " : std::string()) + err.reason;
    return false;
  }
  return true;
}

bool load_score_projects(score* s, const std::string& score_path, std::vector<j6_project>* out, score_error* err) {
  namespace fs = std::filesystem;
  const fs::path base = score_path == "-" ? fs::path() : fs::path(score_path).parent_path();
  out->assign(s->project_paths.size(), j6_project{});
  for (const score_command& c : s->commands) {
    if (c.op != score_op::project) continue;
    std::string& path = s->project_paths[c.arg[0]];
    const fs::path p(path);
    if (p.is_relative() && !base.empty()) path = (base / p).string();
    std::string reason;
    if (!read_project_file(path, &(*out)[c.arg[0]], &reason)) {
      err->line = c.line;
      err->reason = "project " + printable(path) + " refused: " + reason;
      return false;
    }
  }
  return true;
}
