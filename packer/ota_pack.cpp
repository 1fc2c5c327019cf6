// ota_pack: writes an update container; see ota_pack_usage() or --help.
#include <cstdio>
#include <cstring>

#include "atomic_file.h"
#include "ota_pack.h"
#include "same_file.h"
#include "standard_streams.h"

namespace {

int done(int status) { return close_stdout("ota_pack") ? status : 1; }

}  // namespace

int main(int argc, char** argv) {
  keep_standard_streams();
  std::vector<std::string> args(argv + 1, argv + argc);
  // Help and the version answer whatever else the line holds.
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      std::fputs(ota_pack_usage(), stdout);
      return done(0);
    }
    if (a == "--version") {
      std::printf("ota_pack %s\n", J6_VERSION);
      return done(0);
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
  output_to_stdout_as_dash(&options.out);
  if (options.out == "-" && options.describe) {
    std::fprintf(stderr, "ota_pack: --describe prints on standard output, where -o - writes the container\n");
    return 2;
  }
  // Packing over one of its own inputs would lose that input.
  const std::string clash = output_clash({{options.out, true, "-o", "the output"},
                                          {options.app_payload, false, "", "the --app-payload file"},
                                          {options.loader_payload, false, "", "the --loader-payload file"},
                                          {options.loader_body, false, "", "the --loader-body file"},
                                          {options.loader_file, false, "", "the --loader-file file"}});
  if (!clash.empty()) {
    std::fprintf(stderr, "ota_pack: %s\n", clash.c_str());
    return 2;
  }
  ota_pack_result result;
  if (!ota_pack(options, &result, &error)) {
    std::fprintf(stderr, "ota_pack: %s\n", error.c_str());
    return 1;
  }
  atomic_file::remove_on_signals();
  atomic_file out;
  if (!out.open(options.out, &error)) {
    std::fprintf(stderr, "ota_pack: %s\n", error.c_str());
    return 1;
  }
  out.write(result.container.data(), result.container.size());
  if (!out.commit(&error)) {
    std::fprintf(stderr, "ota_pack: %s\n", error.c_str());
    return 1;
  }
  if (options.describe) {
    std::printf("app_offset=%u app_length=%u loader_offset=%u loader_length=%u total=%zu app_data_length=%u "
                "loader_body_length=%u\n",
                result.app_offset, result.app_length, result.loader_offset, result.loader_length,
                result.container.size(), result.app_data_length, result.loader_body_length);
  }
  return done(0);
}
