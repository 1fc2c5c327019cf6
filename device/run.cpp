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
// Exit status 0 when every hash matched and every scenario ran, 1 otherwise,
// 2 for a usage error.
#include <elf.h>
#include <unicorn/unicorn.h>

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
      if (ELF32_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_name >= strings.sh_size ||
          strings.sh_offset + strings.sh_size > b.size())
        continue;
      const char* name = reinterpret_cast<const char*>(b.data() + strings.sh_offset + sym.st_name);
      if (!memchr(name, 0, strings.sh_size - sym.st_name) || !is_division_helper(name)) continue;
      const uint32_t begin = sym.st_value & ~1u;
      img->division_helpers.emplace_back(begin, begin + sym.st_size);
    }
  }
  return true;
}

// Thumb-2 instructions in a straight run of code: a halfword whose top five
// bits are 11101, 11110 or 11111 starts a 32-bit instruction.  Counting
// whole translated blocks counts the conditional instructions of an IT
// block whose condition fails as well, which the core still issues and
// spends a cycle on (the emulator's per-instruction hook leaves them out:
// 4.3% of legacyhash's instructions with the optimised core).
uint32_t thumb_instructions(uc_engine* uc, uint64_t address, uint32_t size) {
  std::vector<uint8_t> code(size);
  if (size == 0 || uc_mem_read(uc, address, code.data(), size) != UC_ERR_OK) return 0;
  uint32_t n = 0;
  for (uint32_t i = 0; i + 1 < size; ++n) {
    const uint16_t hw = static_cast<uint16_t>(code[i] | code[i + 1] << 8);
    i += (hw >> 11) >= 0x1D ? 4 : 2;
  }
  return n;
}

struct run_state {
  uint32_t select = 0;
  bool counting = false;
  bool done = false;
  uint32_t status = 0;
  uint32_t hash_lo = 0, hash_hi = 0;
  uint64_t call_instructions = 0;  // of the render call in progress
  uint64_t instructions = 0, frames = 0;
  uint64_t worst_instructions = 0, worst_frames = 1;  // costliest call, per frame
  uint64_t calls = 0, worst_call = 0;                 // counted render calls; the costliest's number from 1
  std::vector<std::pair<uint64_t, uint32_t>> block_cache;  // per halfword of code: (size, count)
  uint64_t code_base = 0;
  const image* img = nullptr;
  uint64_t division_instructions = 0;  // inside the 64-bit division routines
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
      s->counting = true;
      s->call_instructions = 0;
      break;
    case J6_MB_FRAMES:
      s->counting = false;
      s->instructions += s->call_instructions;
      s->frames += v;
      ++s->calls;
      // Compare instructions per frame of this call with the worst so far
      // without division: a/b > c/d  <=>  a*d > c*b.
      if (v && s->call_instructions * s->worst_frames > s->worst_instructions * v) {
        s->worst_instructions = s->call_instructions;
        s->worst_frames = v;
        s->worst_call = s->calls;
      }
      break;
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

void count_block(uc_engine* uc, uint64_t address, uint32_t size, void* user) {
  auto* s = static_cast<run_state*>(user);
  if (!s->counting) return;
  const uint64_t slot = (address - s->code_base) / 2;
  if (address >= s->code_base && slot < s->block_cache.size()) {
    auto& c = s->block_cache[slot];
    if (c.first != size) c = {size, thumb_instructions(uc, address, size)};
    s->call_instructions += c.second;
    for (const auto& h : s->img->division_helpers)
      if (address >= h.first && address < h.second) s->division_instructions += c.second;
  } else {
    s->call_instructions += thumb_instructions(uc, address, size);
  }
}

bool emulate(const image& img, uint32_t scenario, run_state* s) {
  s->select = scenario;
  s->img = &img;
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
  // The code lives in the region that holds the entry point.
  for (const auto& r : img.regions)
    if (img.entry >= r.first && img.entry < r.second) {
      s->code_base = r.first;
      s->block_cache.assign((r.second - r.first) / 2, {0, 0});
    }
  uc_hook block_hook, bad_hook;
  uc_hook_add(uc, &block_hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(count_block), s, 1, 0);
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

int usage() {
  std::fprintf(stderr, "usage: j6_device_run [--variant A|a|b|c] [--jobs N] IMAGE.elf [SCENARIO...]\nscenarios:");
  for (uint32_t i = 0; i < j6_scenario_count; ++i) std::fprintf(stderr, " %s", j6_scenarios[i].name);
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  char variant = 'A';
  unsigned jobs = std::thread::hardware_concurrency();
  int arg = 1;
  for (; arg < argc && argv[arg][0] == '-'; ++arg) {
    if (std::strcmp(argv[arg], "--variant") == 0 && arg + 1 < argc && std::strlen(argv[arg + 1]) == 1 &&
        host_render(argv[arg + 1][0])) {
      variant = argv[++arg][0];
    } else if (std::strcmp(argv[arg], "--jobs") == 0 && arg + 1 < argc && std::atoi(argv[arg + 1]) > 0) {
      jobs = static_cast<unsigned>(std::atoi(argv[++arg]));
    } else {
      std::fprintf(stderr, "j6_device_run: unknown or incomplete option %s\n", argv[arg]);
      return usage();
    }
  }
  if (arg >= argc) return usage();
  image img;
  if (!load_image(argv[arg++], &img)) return 1;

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
  std::vector<bool> ran(chosen.size(), false);
  std::fprintf(stderr, "j6_device_run: %zu scenario(s) on the emulated core, %u at a time\n", chosen.size(), jobs);
  for (size_t first = 0; first < chosen.size(); first += jobs) {
    std::vector<std::thread> pool;
    for (size_t i = first; i < chosen.size() && i < first + jobs; ++i)
      pool.emplace_back([&, i] { ran[i] = emulate(img, chosen[i], &states[i]); });
    for (auto& t : pool) t.join();
  }

  int failures = 0;
  std::printf("%-22s %-16s %-16s %-5s %10s %10s %-5s %10s %-5s %6s %8s\n", "scenario", "device hash", "host hash",
              "equal", "frames", "insn/frame", "fits", "worst call", "fits", "call", "div64");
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
    const double mean = s.frames ? static_cast<double>(s.instructions) / static_cast<double>(s.frames) : 0.0;
    const double worst = static_cast<double>(s.worst_instructions) / static_cast<double>(s.worst_frames);
    const double division = s.frames ? static_cast<double>(s.division_instructions) / static_cast<double>(s.frames) : 0.0;
    std::printf("%-22s %016" PRIx64 " %016" PRIx64 " %-5s %10" PRIu64 " %10.1f %-5s %10.1f %-5s %6" PRIu64 " %8.1f\n",
                name, got, expected[i], equal ? "yes" : "NO", s.frames, mean, verdict(mean), worst, verdict(worst),
                s.worst_call, division);
  }
  return failures ? 1 : 0;
}
