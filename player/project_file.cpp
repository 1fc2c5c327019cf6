/*
 * Loads projects from disk, deciding by content whether a file is a binary record or text. The
 * score loader runs the same reader for each project command, filling the slot the command's
 * argument names, and stops at the first failure.
 */
#include "project_file.h"

#include <cstring>
#include <filesystem>

#include "input_file.h"
#include "printable.h"
#include "project_text.h"

bool project_bytes_are_record(const std::string& bytes) {
  // A file shorter than four bytes simply compares unequal, so an empty one counts as text.
  return bytes.compare(0, 4, "JJP6") == 0 || bytes.find('\0') != std::string::npos;
}

bool project_record_size(const std::string& bytes, std::string* reason) {
  if (bytes.size() == sizeof(j6_project)) return true;
  *reason = std::to_string(bytes.size()) + " bytes, not a " + std::to_string(sizeof(j6_project)) + "-byte project record";
  return false;
}

project_read read_project_file(const std::string& path, j6_project* out, std::string* reason) {
  std::string bytes;
  if (const input_read r = read_input(path, kProjectFileMaxBytes, &bytes, reason); r != input_read::ok)
    return r == input_read::unreadable ? project_read::unreadable : project_read::refused;
  if (project_bytes_are_record(bytes)) {
    if (!project_record_size(bytes, reason)) return project_read::refused;
    // Checked in a local copy, so a record that fails validation leaves `out` untouched.
    j6_project p;
    std::memcpy(&p, bytes.data(), sizeof p);
    if (const std::string why = project_fault(p); !why.empty()) {
      *reason = "not a valid project record: " + why;
      return project_read::refused;
    }
    *out = p;
    return project_read::ok;
  }
  text_error err;
  if (!parse_project(bytes, out, &err)) {
    *reason = (err.line != 0 ? "line " + std::to_string(err.line) + ": " : std::string()) + err.reason;
    return project_read::refused;
  }
  return project_read::ok;
}

project_read load_score_projects(score* s, const std::string& score_path, std::vector<j6_project>* out,
                                 score_error* err) {
  namespace fs = std::filesystem;
  // A score at songs/a.txt naming p.txt reads songs/p.txt; with an empty base the path stays as
  // written.
  const fs::path base = score_path == "-" ? fs::path() : fs::path(score_path).parent_path();
  // Slots match project_paths index for index, so a command's argument selects from both lists.
  out->assign(s->project_paths.size(), j6_project{});
  for (const score_command& c : s->commands) {
    if (c.op != score_op::project) continue;
    std::string& path = s->project_paths[c.arg[0]];
    const fs::path p(path);
    if (p.is_relative() && !base.empty()) path = (base / p).string();
    std::string reason;
    if (const project_read r = read_project_file(path, &(*out)[c.arg[0]], &reason); r != project_read::ok) {
      // The reader's result is passed on unchanged, keeping unreadable and refused apart; slots
      // and paths handled earlier keep their new values.
      err->line = c.line;
      err->reason = "project " + printable(path) + " refused: " + reason;
      return r;
    }
  }
  return project_read::ok;
}
