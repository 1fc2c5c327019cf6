// j6project: shows a 124-byte project record as text and makes one from
// text, so that sounds can be written, read, diffed and kept by hand.
//
//   j6project show FILE              every field as `name value`, in record order
//   j6project make TEXT -o FILE      the record those lines describe
//
// FILE and TEXT may be - for standard input, and -o - writes the record to
// standard output.  Exit status: 0 done; 1 a file could not be read or
// written (standard output included); 2 a usage error (an output that
// names the text included), a file that is not a record, a record that
// does not pass validation (its fields are still shown) or a refused text
// (nothing is written).
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "atomic_file.h"
#include "input_file.h"
#include "j6_performance.h"
#include "printable.h"
#include "project_file.h"
#include "project_text.h"
#include "same_file.h"
#include "standard_streams.h"

namespace {

int done(int status) { return close_stdout("j6project") ? status : 1; }

// The usage text: on standard output for --help, else on standard error
// after the reason.
int usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "j6project: %s\n", why);
  std::fprintf(why == nullptr ? stdout : stderr,
               "usage: j6project show FILE          prints every field of a project record\n"
               "       j6project make TEXT -o FILE  writes the record that TEXT's lines describe\n"
               "       j6project --version\n"
               "  FILE and TEXT may be - for standard input; -o - writes to standard output\n"
               "  fields left out of TEXT keep the power-on sound's values\n");
  return 2;
}

int show(const std::string& path) {
  std::string bytes, error;
  if (const input_read r = read_input(path, kProjectFileMaxBytes, &bytes, &error); r != input_read::ok) {
    std::fprintf(stderr, "j6project: %s\n", error.c_str());
    return r == input_read::too_large ? 2 : 1;
  }
  if (std::string why; !project_record_size(bytes, &why)) {
    std::fprintf(stderr, "j6project: %s is %s\n", input_name(path).c_str(), why.c_str());
    return 2;
  }
  j6_project p;
  std::memcpy(&p, bytes.data(), sizeof p);
  std::fputs(print_project(p).c_str(), stdout);
  if (const std::string why = project_fault(p); !why.empty()) {
    std::fprintf(stderr, "j6project: %s does not pass validation: %s\n", input_name(path).c_str(), why.c_str());
    return done(2);
  }
  return done(0);
}

int make(const std::string& text_path, std::string out_path) {
  output_to_stdout_as_dash(&out_path);
  if (const std::string clash = output_clash({{text_path, false, "", "the text"}, {out_path, true, "-o", ""}});
      !clash.empty()) {
    std::fprintf(stderr, "j6project: %s\n", clash.c_str());
    return 2;
  }
  std::string text, error;
  if (const input_read r = read_input(text_path, kProjectFileMaxBytes, &text, &error); r != input_read::ok) {
    std::fprintf(stderr, "j6project: %s\n", error.c_str());
    return r == input_read::too_large ? 2 : 1;
  }
  j6_project p;
  text_error err;
  if (!parse_project(text, &p, &err)) {
    if (err.line != 0)
      std::fprintf(stderr, "%s:%" PRIu32 ": %s\n", input_name(text_path).c_str(), err.line, err.reason.c_str());
    else
      std::fprintf(stderr, "%s: %s\n", input_name(text_path).c_str(), err.reason.c_str());
    return 2;
  }
  atomic_file::remove_on_signals();
  atomic_file out;
  if (!out.open(out_path, &error)) {
    std::fprintf(stderr, "j6project: %s\n", error.c_str());
    return 1;
  }
  out.write(&p, sizeof p);
  if (!out.commit(&error)) {
    std::fprintf(stderr, "j6project: %s\n", error.c_str());
    return 1;
  }
  return done(0);
}

}  // namespace

int main(int argc, char** argv) {
  keep_standard_streams();
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    usage(nullptr);
    return done(0);
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("j6project %s\n", J6_VERSION);
    return done(0);
  }
  if (argc >= 2 && std::strcmp(argv[1], "show") == 0) {
    if (argc != 3) return usage(argc < 3 ? "show needs a FILE" : "show reads one FILE");
    return show(argv[2]);
  }
  if (argc >= 2 && std::strcmp(argv[1], "make") == 0) {
    std::string text, out;
    for (int i = 2; i < argc; ++i) {
      if (std::strcmp(argv[i], "-o") == 0) {
        if (i + 1 >= argc) return usage("-o needs a file name");
        out = argv[++i];
      } else if (text.empty()) {
        text = argv[i];
      } else {
        return usage("make reads one text");
      }
    }
    if (text.empty()) return usage("make needs a text");
    if (out.empty()) return usage("make needs -o FILE");
    return make(text, out);
  }
  return usage(argc < 2 ? nullptr : ("unknown command " + printable(argv[1])).c_str());
}
