// The files a careless or hostile user names where a program wants a
// regular file: a folder, a FIFO (which would block a plain open for ever)
// and a sparse file of any length (refused on its size, never read).
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

struct hostile_files {
  std::filesystem::path folder, fifo, sparse;
};

// Makes them in `dir`, each name ending in `suffix`.
inline hostile_files make_hostile_files(const std::filesystem::path& dir, uintmax_t sparse_bytes,
                                        const std::string& suffix = "") {
  hostile_files h{dir / ("folder" + suffix), dir / ("fifo" + suffix), dir / ("sparse" + suffix)};
  std::filesystem::create_directory(h.folder);
  EXPECT_EQ(mkfifo(h.fifo.c_str(), 0600), 0);
  std::ofstream(h.sparse).close();
  std::filesystem::resize_file(h.sparse, sparse_bytes);
  return h;
}
