// Reading a project from a file: either the 124-byte record itself, or its
// text form (project_text.h).  A file of exactly 124 bytes that begins with
// the record's magic is read as a record; anything else as text.
#pragma once

#include <string>

#include "j6_performance.h"
#include "score.h"

// Project texts are a page; a generous bound keeps a wrong file name from
// reading a disk image.
inline constexpr size_t kProjectFileMaxBytes = 64 * 1024;

// Fills `out` with a valid record, or answers false with `reason` (the
// file's problem, or the record's or text's fault).
bool read_project_file(const std::string& path, j6_project* out, std::string* reason);

// Loads every project a score names, each relative to the folder of the
// score at `score_path` (the working folder for standard input), and
// replaces the score's paths by the resolved ones.  On a refusal fills
// `err` as "project FILE refused: reason" on the command's line.
bool load_score_projects(score* s, const std::string& score_path, std::vector<j6_project>* out, score_error* err);
