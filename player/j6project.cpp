// j6project: shows a 124-byte project record as text and makes one from
// text, so that sounds can be written, read, diffed and kept by hand.
//
//   j6project show FILE              every field as `name value`, in record order
//   j6project make TEXT -o FILE      the record those lines describe
//
// FILE and TEXT may be - for standard input.  Exit status: 0 done; 1 a file
// could not be read or written; 2 a usage error, a file that is not a
// record, a record that does not pass validation (its fields are still
// shown) or a refused text (nothing is written).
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

namespace {

int usage(const char* why) {
  if (why != nullptr) std::fprintf(stderr, "j6project: %s\n", why);
  std::fprintf(stderr,
               "usage: j6project show FILE          prints every field of a project record\n"
               "       j6project make TEXT -o FILE  writes the record that TEXT's lines describe\n"
               "  fields left out of TEXT keep the power-on sound's values\n");
  return 2;
}

int show(const std::string& path) {
  std::string bytes, error;
  if (const input_read r = read_input(path, kProjectFileMaxBytes, &bytes, &error); r != input_read::ok) {
    std::fprintf(stderr, "j6project: %s\n", error.c_str());
    return r == input_read::too_large ? 2 : 1;
  }
  if (bytes.size() != sizeof(j6_project)) {
    std::fprintf(stderr, "j6project: %s is %zu bytes, not a %zu-byte project record\n", input_name(path).c_str(),
                 bytes.size(), sizeof(j6_project));
    return 2;
  }
  j6_project p;
  std::memcpy(&p, bytes.data(), sizeof p);
  std::fputs(print_project(p).c_str(), stdout);
  if (const std::string why = project_fault(p); !why.empty()) {
    std::fprintf(stderr, "j6project: %s does not pass validation: %s\n", input_name(path).c_str(), why.c_str());
    return 2;
  }
  return 0;
}

int make(const std::string& text_path, const std::string& out_path) {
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
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    usage(nullptr);
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "show") == 0) return show(argv[2]);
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
