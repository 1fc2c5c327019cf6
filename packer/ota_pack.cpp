// ota_pack: writes an update container; see ota_pack_usage() or --help.
#include <cstdio>
#include <cstring>
#include <fstream>

#include "ota_pack.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      std::fputs(ota_pack_usage(), stdout);
      return 0;
    }
  }
  ota_pack_options options;
  std::string error;
  if (!ota_pack_parse(args, &options, &error)) {
    std::fprintf(stderr, "ota_pack: %s\n", error.c_str());
    return 2;
  }
  if (options.out.empty()) {
    std::fprintf(stderr, "ota_pack: no output file (-o FILE); see --help\n");
    return 2;
  }
  ota_pack_result result;
  if (!ota_pack(options, &result, &error)) {
    std::fprintf(stderr, "ota_pack: %s\n", error.c_str());
    return 1;
  }
  std::ofstream out(options.out, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(result.container.data()), static_cast<std::streamsize>(result.container.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "ota_pack: cannot write %s\n", options.out.c_str());
    return 1;
  }
  if (options.describe) {
    std::printf("app_offset=%u app_length=%u loader_offset=%u loader_length=%u total=%zu app_data_length=%u "
                "loader_body_length=%u\n",
                result.app_offset, result.app_length, result.loader_offset, result.loader_length,
                result.container.size(), result.app_data_length, result.loader_body_length);
  }
  return 0;
}
