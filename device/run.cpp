// j6_device_run: runs the bare-metal firmware image on an emulated
// Cortex-M4 (the Unicorn CPU emulator) and checks it against this
// workstation's build of the same firmware.
//
//   j6_device_run [--variant V] [--jobs N] IMAGE.elf [SCENARIO...]
//
// For every scenario named (all when none is) the image renders the
// scenario on the emulated core and reports the hash of its PCM; the same
// scenario is rendered here with render variant V (default A) and the two
// hashes must be equal.  While the image is inside j6_render_stereo the
// emulator counts the instructions the core executes, and each line gives
// their number per stereo frame, as a mean over the scenario and for its
// costliest render call (numbered from 1 among the measured calls), against the 5442 cycles per frame that a 240 MHz
// core has at 44100 frames per second (the few instructions of the call
// and return around it included): "half" leaves at least half of the
// budget to the rest of the firmware, "yes" fits with less room, "no" does
// not fit.  An instruction takes at least one cycle on this core, so the
// counts are a lower bound of the cycles: a "no" can never fit.  The last
// column is the share of the mean spent inside the compiler's 64-bit
// division routines, which a 64-bit workstation does in hardware.
//
// Options: --wait-states W (default 5) the waits of a data read from flash;
// --in-ram TABLE (repeatable) counts the reads of a flash table as reads of
// a copy in RAM, which do not wait; --profile the cycles by function;
// --flash-reads the reads from flash by what they read; --call N limits
// those two to the measured render call N (the costliest call's number is
// in the table).
//
// Exit status 0 when every hash matched and every scenario ran, 1 otherwise,
// 2 for a usage error.
#include <cxxabi.h>
#include <elf.h>
#include <unicorn/unicorn.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cycle_counter.h"
#include "mailbox.h"
#include "render_variants.h"
#include "scenarios.h"

namespace {

constexpr uint64_t kCyclesPerFrame = 240000000 / J6_SAMPLE_RATE;  // 5442

struct image {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<uint32_t, uint32_t>> regions;  // page-rounded [begin, end) to map
  uint32_t entry = 0;
  uint32_t initial_sp = 0;
  uint32_t stack_bottom = 0, stack_bytes = 0;  // the reserved stack (.stack)
  // [begin, end) of the compiler's 64-bit division routines in the image
  std::vector<std::pair<uint32_t, uint32_t>> division_helpers;
  struct symbol {
    uint32_t begin, end;
    bool function;
    std::string name;
  };
  std::vector<symbol> symbols;  // functions and objects with a size, by address
};

bool is_division_helper(const char* name) {
  for (const char* h : {"__aeabi_uldivmod", "__aeabi_ldivmod", "__udivmoddi4", "__divmoddi4", "__udivdi3", "__divdi3",
                        "__umoddi3", "__moddi3"})
    if (std::strcmp(name, h) == 0) return true;
  return false;
}

bool load_image(const char* path, image* img) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "j6_device_run: cannot read %s\n", path);
    return false;
  }
  img->bytes.assign(std::istreambuf_iterator<char>(in), {});
  const auto& b = img->bytes;
  Elf32_Ehdr eh;
  if (b.size() < sizeof eh || std::memcmp(b.data(), ELFMAG, SELFMAG) != 0) {
    std::fprintf(stderr, "j6_device_run: %s is not an ELF file\n", path);
    return false;
  }
  std::memcpy(&eh, b.data(), sizeof eh);
  if (eh.e_ident[EI_CLASS] != ELFCLASS32 || eh.e_machine != EM_ARM || eh.e_shentsize != sizeof(Elf32_Shdr) ||
      eh.e_shoff > b.size() || eh.e_shnum > (b.size() - eh.e_shoff) / sizeof(Elf32_Shdr) ||
      eh.e_shstrndx >= eh.e_shnum) {
    std::fprintf(stderr, "j6_device_run: %s is not a 32-bit ARM image with section headers\n", path);
    return false;
  }
  img->entry = eh.e_entry;
  std::vector<Elf32_Shdr> sh(eh.e_shnum);
  std::memcpy(sh.data(), b.data() + eh.e_shoff, sh.size() * sizeof(Elf32_Shdr));
  const Elf32_Shdr& names = sh[eh.e_shstrndx];
  // Every allocated section is mapped; the regions are merged page runs.
  for (const Elf32_Shdr& s : sh) {
    if (!(s.sh_flags & SHF_ALLOC) || s.sh_size == 0) continue;
    const uint32_t begin = s.sh_addr & ~0xFFFu;
    const uint32_t end = (s.sh_addr + s.sh_size + 0xFFFu) & ~0xFFFu;
    bool merged = false;
    for (auto& r : img->regions)
      if (begin <= r.second && end >= r.first) {
        r.first = std::min(r.first, begin);
        r.second = std::max(r.second, end);
        merged = true;
      }
    if (!merged) img->regions.emplace_back(begin, end);
    const char* name =
        s.sh_name < names.sh_size ? reinterpret_cast<const char*>(b.data() + names.sh_offset + s.sh_name) : "";
    if (std::strcmp(name, ".isr_vector") == 0 && s.sh_offset + 4 <= b.size())
      std::memcpy(&img->initial_sp, b.data() + s.sh_offset, 4);
    if (std::strcmp(name, ".stack") == 0) {
      img->stack_bottom = s.sh_addr;
      img->stack_bytes = s.sh_size;
    }
  }
  if (img->initial_sp == 0) {
    std::fprintf(stderr, "j6_device_run: %s has no vector table\n", path);
    return false;
  }
  for (const Elf32_Shdr& s : sh) {
    if (s.sh_type != SHT_SYMTAB || s.sh_link >= sh.size() || s.sh_offset > b.size() ||
        s.sh_size > b.size() - s.sh_offset)
      continue;
    const Elf32_Shdr& strings = sh[s.sh_link];
    for (uint32_t at = 0; at + sizeof(Elf32_Sym) <= s.sh_size; at += sizeof(Elf32_Sym)) {
      Elf32_Sym sym;
      std::memcpy(&sym, b.data() + s.sh_offset + at, sizeof sym);
      const unsigned type = ELF32_ST_TYPE(sym.st_info);
      if ((type != STT_FUNC && type != STT_OBJECT) || sym.st_name >= strings.sh_size ||
          strings.sh_offset + strings.sh_size > b.size())
        continue;
      const char* name = reinterpret_cast<const char*>(b.data() + strings.sh_offset + sym.st_name);
      if (!memchr(name, 0, strings.sh_size - sym.st_name)) continue;
      const uint32_t begin = type == STT_FUNC ? sym.st_value & ~1u : sym.st_value;
      if (sym.st_size) img->symbols.push_back({begin, begin + sym.st_size, type == STT_FUNC, name});
      if (type == STT_FUNC && is_division_helper(name)) img->division_helpers.emplace_back(begin, begin + sym.st_size);
    }
  }
  std::sort(img->symbols.begin(), img->symbols.end(),
            [](const image::symbol& x, const image::symbol& y) { return x.begin < y.begin; });
  return true;
}

// The costliest call of a count, per frame: compared without division,
// a/b > c/d  <=>  a*d > c*b.
struct worst_call {
  uint64_t amount = 0, frames = 1, call = 0;
  void offer(uint64_t a, uint64_t f, uint64_t number) {
    if (f && a * frames > amount * f) {
      amount = a;
      frames = f;
      call = number;
    }
  }
  double per_frame() const { return static_cast<double>(amount) / static_cast<double>(frames); }
};

struct run_state {
  uint32_t select = 0;
  bool done = false;
  uint32_t status = 0;
  uint32_t hash_lo = 0, hash_hi = 0;
  uint32_t wait_states = 5;
  cycle_counter counter;
  cycle_counts total;  // of every counted render call
  uint64_t frames = 0, calls = 0;  // counted render calls, numbered from 1
  worst_call worst_instructions, worst_cycles, worst_waiting;  // at 0 and at wait_states
  bool flash_detail = false;          // --flash-reads
  std::vector<uint64_t> flash_words;  // reads per word of flash
  bool profile = false;               // --profile
  std::vector<uint64_t> code_cycles, code_reads;  // per halfword of flash
  uint64_t detail_call = 0;    // --call: the profile and flash reads of this call only (0: of all)
  uint64_t detail_frames = 0;  // the frames they cover
  uint64_t bad_address = 0;  // of the access that stopped the core
  bool bad_access = false;
  std::string error;
};

bool record_bad_access(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* user) {
  auto* s = static_cast<run_state*>(user);
  s->bad_address = address;
  s->bad_access = true;
  return false;
}

uint64_t mailbox_read(uc_engine*, uint64_t offset, unsigned, void* user) {
  auto* s = static_cast<run_state*>(user);
  return offset == J6_MB_SELECT ? s->select : 0;
}

void mailbox_write(uc_engine* uc, uint64_t offset, unsigned, uint64_t value, void* user) {
  auto* s = static_cast<run_state*>(user);
  const auto v = static_cast<uint32_t>(value);
  switch (offset) {
    case J6_MB_GATE:
      s->counter.detail = s->detail_call == 0 || s->calls + 1 == s->detail_call;
      cycle_counter_open(&s->counter);
      break;
    case J6_MB_FRAMES: {
      const cycle_counts c = cycle_counter_close(&s->counter);
      s->total += c;
      s->frames += v;
      ++s->calls;
      if (s->counter.detail) s->detail_frames += v;
      s->worst_instructions.offer(c.instructions, v, s->calls);
      s->worst_cycles.offer(c.cycles, v, s->calls);
      s->worst_waiting.offer(c.cycles_at(s->wait_states), v, s->calls);
      break;
    }
    case J6_MB_HASH_LO: s->hash_lo = v; break;
    case J6_MB_HASH_HI: s->hash_hi = v; break;
    case J6_MB_DONE:
      s->done = true;
      s->status = v;
      uc_emu_stop(uc);
      break;
    default: break;
  }
}

bool emulate(const image& img, uint32_t scenario, run_state* s) {
  s->select = scenario;
  uc_engine* uc = nullptr;
  if (uc_open(UC_ARCH_ARM, static_cast<uc_mode>(UC_MODE_THUMB | UC_MODE_MCLASS), &uc) != UC_ERR_OK) {
    s->error = "cannot open the emulator";
    return false;
  }
  std::unique_ptr<uc_engine, decltype(&uc_close)> guard(uc, uc_close);
  uc_ctl_set_cpu_model(uc, UC_CPU_ARM_CORTEX_M4);
  for (const auto& r : img.regions)
    if (uc_mem_map(uc, r.first, r.second - r.first, UC_PROT_ALL) != UC_ERR_OK) {
      s->error = "cannot map the image's memory";
      return false;
    }
  uc_mmio_map(uc, J6_MAILBOX_BASE, J6_MAILBOX_BYTES, mailbox_read, s, mailbox_write, s);
  Elf32_Ehdr eh;
  std::memcpy(&eh, img.bytes.data(), sizeof eh);
  for (uint32_t i = 0; i < eh.e_phnum; ++i) {
    Elf32_Phdr ph;
    const size_t at = eh.e_phoff + i * sizeof ph;
    if (at + sizeof ph > img.bytes.size()) break;
    std::memcpy(&ph, img.bytes.data() + at, sizeof ph);
    if (ph.p_type != PT_LOAD || ph.p_filesz == 0 || ph.p_offset + ph.p_filesz > img.bytes.size()) continue;
    if (uc_mem_write(uc, ph.p_paddr, img.bytes.data() + ph.p_offset, ph.p_filesz) != UC_ERR_OK) {
      s->error = "cannot load the image";
      return false;
    }
  }
  // The flash is the region that holds the entry point.
  for (const auto& r : img.regions)
    if (img.entry >= r.first && img.entry < r.second) {
      s->counter.flash_begin = r.first;
      s->counter.flash_end = r.second;
    }
  s->counter.division_helpers = img.division_helpers;
  if (s->flash_detail) {
    s->flash_words.assign((s->counter.flash_end - s->counter.flash_begin) / 4, 0);
    s->counter.flash_words = &s->flash_words;
  }
  if (s->profile) {
    s->counter.code_cycles = &s->code_cycles;
    s->counter.code_reads = &s->code_reads;
  }
  if (!cycle_counter_attach(&s->counter, uc)) {
    s->error = "cannot set up the cycle counter (Capstone or the emulator's hooks)";
    return false;
  }
  struct detach {
    cycle_counter* c;
    ~detach() { cycle_counter_detach(c); }
  } detach_before_close{&s->counter};
  uc_hook bad_hook;
  uc_hook_add(uc, &bad_hook, UC_HOOK_MEM_INVALID, reinterpret_cast<void*>(record_bad_access), s, 1, 0);
  uint32_t sp = img.initial_sp;
  uc_reg_write(uc, UC_ARM_REG_SP, &sp);
  const uc_err err = uc_emu_start(uc, img.entry | 1, 0, 0, 0);
  if (err != UC_ERR_OK || !s->done) {
    uint32_t pc = 0;
    uc_reg_read(uc, UC_ARM_REG_PC, &pc);
    char msg[256];
    std::snprintf(msg, sizeof msg, "the core stopped at pc=0x%08" PRIx32 " (%s)", pc,
                  err != UC_ERR_OK ? uc_strerror(err) : "left main without reporting");
    s->error = msg;
    // The stack sits at the bottom of RAM: running off it touches the
    // unmapped memory just below.
    if (s->bad_access && s->bad_address < img.stack_bottom && s->bad_address + 65536 >= img.stack_bottom) {
      std::snprintf(msg, sizeof msg, "; at 0x%08" PRIx64 ", the stack overflowed its %" PRIu32 "-byte reserve by at least %" PRIu64 " bytes",
                    s->bad_address, img.stack_bytes, img.stack_bottom - s->bad_address);
      s->error += msg;
    } else if (s->bad_access) {
      std::snprintf(msg, sizeof msg, "; at 0x%08" PRIx64, s->bad_address);
      s->error += msg;
    }
    return false;
  }
  return true;
}

j6_render_fn host_render(char variant) {
  switch (variant) {
    case 'A': return j6_render_stereo_A;
    case 'a': return j6_render_stereo_a;
    case 'b': return j6_render_stereo_b;
    case 'c': return j6_render_stereo_c;
    default: return nullptr;
  }
}

// Against the budget of a frame: "half" leaves at least half of it to the
// rest of the firmware, "yes" fits with less room, "no" does not fit.
const char* verdict(double instructions_per_frame) {
  if (instructions_per_frame * 2 <= static_cast<double>(kCyclesPerFrame)) return "half";
  return instructions_per_frame <= static_cast<double>(kCyclesPerFrame) ? "yes" : "no";
}

std::string demangled(const std::string& name) {
  int status = 0;
  char* d = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || d == nullptr) return name;
  std::string r(d);
  std::free(d);
  for (const std::string cut : {"(anonymous namespace)::", "{anonymous}::"})
    for (size_t at; (at = r.find(cut)) != std::string::npos;) r.erase(at, cut.size());
  return r;
}

// The image's symbol at `address` (index into img.symbols), or -1; with
// `functions`, only a function counts.  `hint` starts at 0 and moves
// forward, so the addresses asked must come in rising order.
long symbol_at(const image& img, uint32_t address, bool functions, size_t* hint) {
  size_t& k = *hint;
  while (k < img.symbols.size() && (img.symbols[k].end <= address || (functions && !img.symbols[k].function))) {
    if (img.symbols[k].begin > address) return -1;
    ++k;
  }
  if (k < img.symbols.size() && img.symbols[k].begin <= address) return static_cast<long>(k);
  return -1;
}

// Where each scenario's cycles go, per frame, by function.
void print_profile(const image& img, const std::vector<uint32_t>& chosen, const std::vector<run_state>& states,
                   uint32_t wait_states) {
  std::printf("\ncycles per stereo frame by function (the 12 costliest of each scenario at %" PRIu32
              " wait states)\n", wait_states);
  for (size_t i = 0; i < chosen.size(); ++i) {
    const run_state& s = states[i];
    if (!j6_scenarios[chosen[i]].run || s.detail_frames == 0) continue;
    struct row {
      uint64_t cycles = 0, reads = 0;
      std::string name;
    };
    std::vector<row> rows;
    long last = -2;
    size_t hint = 0;
    for (size_t h = 0; h < s.code_cycles.size(); ++h) {
      if (s.code_cycles[h] == 0 && s.code_reads[h] == 0) continue;
      const long f = symbol_at(img, s.counter.flash_begin + static_cast<uint32_t>(2 * h), true, &hint);
      if (f != last || rows.empty()) {
        rows.push_back({0, 0, f >= 0 ? demangled(img.symbols[static_cast<size_t>(f)].name) : "(no symbol)"});
        last = f;
      }
      rows.back().cycles += s.code_cycles[h];
      rows.back().reads += s.code_reads[h];
    }
    const auto at_w = [&](const row& r) { return r.cycles + wait_states * r.reads; };
    std::stable_sort(rows.begin(), rows.end(), [&](const row& x, const row& y) { return at_w(x) > at_w(y); });
    const double f = static_cast<double>(s.detail_frames ? s.detail_frames : 1);
    std::printf("%s:%10s %10s %12s\n", j6_scenarios[chosen[i]].name, "0 ws", "reads", "at the ws");
    for (size_t j = 0; j < rows.size() && j < 12; ++j)
      std::printf("  %9.1f %10.1f %12.1f  %s\n", static_cast<double>(rows[j].cycles) / f,
                  static_cast<double>(rows[j].reads) / f, static_cast<double>(at_w(rows[j])) / f,
                  rows[j].name.substr(0, 110).c_str());
  }
}

// Where each scenario's reads from flash go, per frame: the tables by name,
// literal pools by the function that holds them.
void print_flash_readers(const image& img, const std::vector<uint32_t>& chosen, const std::vector<run_state>& states) {
  std::printf("\ndata reads from flash per stereo frame, by what they read (the %d largest of each scenario)\n", 8);
  for (size_t i = 0; i < chosen.size(); ++i) {
    const run_state& s = states[i];
    if (!j6_scenarios[chosen[i]].run || s.detail_frames == 0) continue;
    std::vector<std::pair<uint64_t, std::string>> by_symbol;
    uint64_t unnamed = 0;
    size_t hint = 0;
    for (size_t w = 0; w < s.flash_words.size(); ++w) {
      if (s.flash_words[w] == 0) continue;
      const long k = symbol_at(img, s.counter.flash_begin + static_cast<uint32_t>(4 * w), false, &hint);
      if (k >= 0) {
        const image::symbol& sym = img.symbols[static_cast<size_t>(k)];
        const std::string label = sym.function ? "literals of " + demangled(sym.name) : sym.name;
        if (by_symbol.empty() || by_symbol.back().second != label)
          by_symbol.emplace_back(0, label);
        by_symbol.back().first += s.flash_words[w];
      } else {
        unnamed += s.flash_words[w];
      }
    }
    std::stable_sort(by_symbol.begin(), by_symbol.end(),
                     [](const auto& x, const auto& y) { return x.first > y.first; });
    const double f = static_cast<double>(s.detail_frames);
    uint64_t reads = unnamed;
    for (const auto& b : by_symbol) reads += b.first;
    std::printf("%s: %.1f in all\n", j6_scenarios[chosen[i]].name, static_cast<double>(reads) / f);
    for (size_t j = 0; j < by_symbol.size() && j < 8; ++j)
      std::printf("  %9.1f  %s\n", static_cast<double>(by_symbol[j].first) / f, by_symbol[j].second.c_str());
    if (unnamed) std::printf("  %9.1f  (no symbol)\n", static_cast<double>(unnamed) / f);
  }
}

int usage() {
  std::fprintf(stderr, "usage: j6_device_run [--variant A|a|b|c] [--jobs N] [--wait-states W] [--flash-reads] [--profile] [--call N] [--in-ram TABLE]... IMAGE.elf [SCENARIO...]\nscenarios:");
  for (uint32_t i = 0; i < j6_scenario_count; ++i) std::fprintf(stderr, " %s", j6_scenarios[i].name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  char variant = 'A';
  uint32_t wait_states = 5;
  bool flash_detail = false;
  bool profile = false;
  std::vector<std::string> in_ram;  // --in-ram: tables counted as copied to RAM
  uint64_t detail_call = 0;
  unsigned jobs = std::thread::hardware_concurrency();
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--variant") == 0 && arg + 1 < argc && std::strlen(argv[arg + 1]) == 1 &&
        host_render(argv[arg + 1][0])) {
      variant = argv[++arg][0];
    } else if (std::strcmp(argv[arg], "--jobs") == 0 && arg + 1 < argc && std::atoi(argv[arg + 1]) > 0) {
      jobs = static_cast<unsigned>(std::atoi(argv[++arg]));
    } else if (std::strcmp(argv[arg], "--wait-states") == 0 && arg + 1 < argc && std::strlen(argv[arg + 1]) <= 2 &&
               std::strspn(argv[arg + 1], "0123456789") == std::strlen(argv[arg + 1]) && argv[arg + 1][0]) {
      wait_states = static_cast<uint32_t>(std::atoi(argv[++arg]));
    } else if (std::strcmp(argv[arg], "--flash-reads") == 0) {
      flash_detail = true;
    } else if (std::strcmp(argv[arg], "--profile") == 0) {
      profile = true;
    } else if (std::strcmp(argv[arg], "--call") == 0 && arg + 1 < argc && std::atoi(argv[arg + 1]) > 0) {
      detail_call = static_cast<uint64_t>(std::atoi(argv[++arg]));
    } else if (std::strcmp(argv[arg], "--in-ram") == 0 && arg + 1 < argc) {
      in_ram.push_back(argv[++arg]);
    } else {
      std::fprintf(stderr, "j6_device_run: unknown or incomplete option %s\n", argv[arg]);
      return usage();
    }
  }
  if (arg >= argc) return usage();
  image img;
  if (!load_image(argv[arg++], &img)) return 1;
  std::vector<std::pair<uint32_t, uint32_t>> ram_copies;
  for (const std::string& name : in_ram) {
    const auto at = std::find_if(img.symbols.begin(), img.symbols.end(),
                                 [&](const image::symbol& y) { return !y.function && y.name == name; });
    if (at == img.symbols.end()) {
      std::fprintf(stderr, "j6_device_run: the image has no table named '%s'\n", name.c_str());
      return usage();
    }
    ram_copies.emplace_back(at->begin, at->end);
  }

  std::vector<uint32_t> chosen;
  for (; arg < argc; ++arg) {
    uint32_t id = 0;
    while (id < j6_scenario_count && std::strcmp(j6_scenarios[id].name, argv[arg]) != 0) ++id;
    if (id == j6_scenario_count) {
      std::fprintf(stderr, "j6_device_run: no scenario named '%s'\n", argv[arg]);
      return usage();
    }
    chosen.push_back(id);
  }
  if (chosen.empty())
    for (uint32_t id = 0; id < j6_scenario_count; ++id) chosen.push_back(id);

  // The workstation's hashes first, one scenario at a time (the scenarios
  // keep their buffers in static storage), then the emulated runs in parallel.
  static j6_engine host_engine;
  std::vector<uint64_t> expected(chosen.size(), 0);
  for (size_t i = 0; i < chosen.size(); ++i)
    if (j6_scenarios[chosen[i]].run) expected[i] = j6_scenarios[chosen[i]].run(&host_engine, host_render(variant), host_render(variant));

  std::vector<run_state> states(chosen.size());
  for (run_state& s : states) {
    s.wait_states = wait_states;
    s.flash_detail = flash_detail;
    s.profile = profile;
    s.counter.ram_copies = ram_copies;
    s.detail_call = detail_call;
  }
  std::vector<bool> ran(chosen.size(), false);
  std::fprintf(stderr, "j6_device_run: %zu scenario(s) on the emulated core, %u at a time\n", chosen.size(), jobs);
  for (size_t first = 0; first < chosen.size(); first += jobs) {
    std::vector<std::thread> pool;
    for (size_t i = first; i < chosen.size() && i < first + jobs; ++i)
      pool.emplace_back([&, i] { ran[i] = emulate(img, chosen[i], &states[i]); });
    for (auto& t : pool) t.join();
  }

  int failures = 0;
  std::printf("cycles by the Cortex-M4 timings (device/cycle_model.h; taken-branch refill 2, 3 before a 32-bit\n"
              "instruction that starts mid-word), per stereo frame inside j6_render_stereo: the mean over the\n"
              "scenario and the costliest call; at 0 wait states and at %" PRIu32 " per data read from flash\n"
              "(instruction fetches counted as cached).  fits: the costliest call against %" PRIu64 " cycles.\n\n",
              wait_states, kCyclesPerFrame);
  for (size_t i = 0; i < in_ram.size(); ++i)
    std::printf("%s %s (%" PRIu32 " bytes)%s", i == 0 ? "counted as copied to RAM, its reads not waiting:" : ",",
                in_ram[i].c_str(), ram_copies[i].second - ram_copies[i].first, i + 1 == in_ram.size() ? "\n\n" : "");
  std::printf("%-22s %-16s %-16s %-5s %7s | %-15s | %-20s | %-20s | %6s %5s %6s\n", "", "", "", "", "",
              "instructions", "cycles, 0 ws", (std::string("cycles, ") + std::to_string(wait_states) + " ws").c_str(),
              "flash", "", "");
  std::printf("%-22s %-16s %-16s %-5s %7s | %7s %7s | %7s %7s %-4s | %7s %7s %-4s | %6s %5s %6s\n", "scenario",
              "device hash", "host hash", "equal", "frames", "mean", "worst", "mean", "worst", "fits", "mean",
              "worst", "fits", "reads", "call", "div64");
  for (size_t i = 0; i < chosen.size(); ++i) {
    const run_state& s = states[i];
    const char* name = j6_scenarios[chosen[i]].name;
    if (!ran[i] || s.status != 0) {
      std::printf("%-22s FAILED: %s\n", name, ran[i] ? "the image refused the scenario" : s.error.c_str());
      ++failures;
      continue;
    }
    const uint64_t got = static_cast<uint64_t>(s.hash_hi) << 32 | s.hash_lo;
    if (!j6_scenarios[chosen[i]].run) {
      std::printf("%-22s %016" PRIx64 " %-16s %-5s (every firmware entry point ran on the core)\n", name, got, "-", "-");
      continue;
    }
    const bool equal = got == expected[i];
    failures += !equal;
    const double f = s.frames ? static_cast<double>(s.frames) : 1.0;
    const double cycles0 = static_cast<double>(s.total.cycles) / f;
    const double cycles_w = static_cast<double>(s.total.cycles_at(wait_states)) / f;
    std::printf("%-22s %016" PRIx64 " %016" PRIx64 " %-5s %7" PRIu64
                " | %7.1f %7.1f | %7.1f %7.1f %-4s | %7.1f %7.1f %-4s | %6.1f %5" PRIu64 " %6.1f\n",
                name, got, expected[i], equal ? "yes" : "NO", s.frames, static_cast<double>(s.total.instructions) / f,
                s.worst_instructions.per_frame(), cycles0, s.worst_cycles.per_frame(),
                verdict(s.worst_cycles.per_frame()), cycles_w, s.worst_waiting.per_frame(),
                verdict(s.worst_waiting.per_frame()), static_cast<double>(s.total.flash_reads) / f,
                s.worst_waiting.call, static_cast<double>(s.total.division_instructions) / f);
  }
  if (detail_call != 0 && (flash_detail || profile))
    std::printf("\nthe profile and the flash reads below are those of render call %" PRIu64 " alone\n", detail_call);
  if (flash_detail) print_flash_readers(img, chosen, states);
  if (profile) print_profile(img, chosen, states, wait_states);
  return failures ? 1 : 0;
}
