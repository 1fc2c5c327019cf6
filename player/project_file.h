// Reading a project from a file: either the 124-byte record itself, or its
// text form (project_text.h).  A file that begins with the record's magic
// or holds a NUL byte is a record (the text is printable): it must be
// exactly 124 bytes and pass validation.  Anything else is read as text.
#pragma once

#include <string>

#include "j6_performance.h"
#include "score.h"

// Project texts are a page; a generous bound keeps a wrong file name from
// reading a disk image.
inline constexpr size_t kProjectFileMaxBytes = 64 * 1024;

enum class project_read { ok, unreadable, refused };

// Fills `out` with a valid record, or answers why not with `reason`: the
// file could not be read (unreadable: missing, not a regular file), or it
// is not a valid sound (refused: a record of the wrong size or failing
// validation, a text with a bad line, a file over the limit).
project_read read_project_file(const std::string& path, j6_project* out, std::string* reason);

// Whether `bytes` are a record rather than text, and, when they are,
// whether they are a record's length; `reason` says how long they are.
bool project_bytes_are_record(const std::string& bytes);
bool project_record_size(const std::string& bytes, std::string* reason);

// Loads every project a score names, each relative to the folder of the
// score at `score_path` (the working folder for standard input), and
// replaces the score's paths by the resolved ones.  On a failure fills
// `err` as "project FILE refused: reason" on the command's line.
project_read load_score_projects(score* s, const std::string& score_path, std::vector<j6_project>* out,
                                 score_error* err);
