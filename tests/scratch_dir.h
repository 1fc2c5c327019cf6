// A test's own folder for its files: made new under the system's temporary
// folder, so that tests running side by side (ctest -j, two build trees at
// once) never share a file, and removed with everything in it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

// A new folder PREFIX-XXXXXX under the temporary folder; empty when none
// can be made.
inline std::filesystem::path make_scratch_dir(const std::string& prefix) {
  std::string name = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(name.data()) == nullptr) return {};
  return name;
}

// A scratch folder that lives as long as the object.
struct scratch_dir {
  std::filesystem::path path;
  explicit scratch_dir(const std::string& prefix) : path(make_scratch_dir(prefix)) {}
  ~scratch_dir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
};
