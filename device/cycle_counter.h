// Counts what the emulated core executes while a count is open: the
// instructions, their cycles by the timing rules of cycle_model.h (no
// memory waits) and the data reads from flash, each of which costs W more
// cycles on a flash with W wait states.  Instruction fetches are counted as
// cached: the conservative figure charges the data reads only, the ideal
// one (W = 0, code and tables as fast as RAM) nothing.
//
// The counter hooks every instruction of the emulator.  An instruction that
// an IT block skips is not reported by the emulator; the counter finds it in
// the gap between two reported instructions and charges its issue cycle.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cycle_model.h"

struct cycle_counts {
  uint64_t instructions = 0;
  uint64_t cycles = 0;       // with no wait states
  uint64_t flash_reads = 0;  // data reads from flash
  uint64_t division_instructions = 0;  // inside the ranges named division helpers
  uint64_t cycles_at(uint32_t wait_states) const { return cycles + wait_states * flash_reads; }
  cycle_counts& operator+=(const cycle_counts& o) {
    instructions += o.instructions;
    cycles += o.cycles;
    flash_reads += o.flash_reads;
    division_instructions += o.division_instructions;
    return *this;
  }
};

struct cycle_counter {
  // set before cycle_counter_attach
  uint32_t flash_begin = 0, flash_end = 0;  // [begin, end) of the flash
  std::vector<std::pair<uint32_t, uint32_t>> division_helpers;  // [begin, end) of code counted apart
  // [begin, end) of flash tables the firmware would copy to RAM at start:
  // reads of them are RAM reads and do not wait.
  std::vector<std::pair<uint32_t, uint32_t>> ram_copies;
  std::vector<uint64_t>* flash_words = nullptr;  // when set, reads per 4-byte word of flash
  // When set, per halfword of flash: the cycles (no waits) and the flash
  // reads of the instruction there (a refill is the branch's, a skipped
  // instruction's cycle the one's before it).
  std::vector<uint64_t>* code_cycles = nullptr;
  std::vector<uint64_t>* code_reads = nullptr;
  bool detail = true;  // while false, the three above are left alone

  bool counting = false;
  cycle_counts now;  // of the count in progress

  // internal
  uc_engine* uc = nullptr;
  m4_decoder decoder;
  struct slot {
    m4_insn insn;
    bool decoded = false;
    bool valid = false;
    bool division = false;
  };
  std::vector<slot> flash_code;  // per halfword of flash
  std::unordered_map<uint32_t, slot> other_code;
  bool have_prev = false;
  bool prev_issued = false;  // false after a skipped instruction
  m4_insn prev;
  uint32_t prev_address = 0;
  uc_hook code_hook = 0, read_hook = 0;
};

// Hooks the counter into the emulator; false when the decoder or a hook
// cannot be set up.
bool cycle_counter_attach(cycle_counter* c, uc_engine* uc);
void cycle_counter_detach(cycle_counter* c);

// Opens a count: `now` starts from zero with the next instruction.
void cycle_counter_open(cycle_counter* c);
// When the count ends with the core stopped at `next_pc` rather than inside
// an instruction: the last instruction's refill, if it branched there.
void cycle_counter_settle(cycle_counter* c, uint32_t next_pc);
// Closes the count and gives its figures.
cycle_counts cycle_counter_close(cycle_counter* c);
