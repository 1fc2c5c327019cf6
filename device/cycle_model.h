// The cycle estimate of the emulated Cortex-M4: what each Thumb instruction
// costs by the core's published timings, given what ran just before it.
//
// An instruction is decoded once (Capstone) into the few facts the timings
// depend on; the estimate then charges, per executed instruction:
//   - its issue cycles: 1 for data processing, multiplies (MUL, MLA, MLS,
//     the long and DSP multiplies), saturation and extends; 2 for a single
//     load; 1 for a store with an immediate offset, 2 with a register
//     offset; 3 for LDRD/STRD; 1 + N for LDM, STM, PUSH, POP of N registers;
//   - pipelining: a single load or store right after a single load, its
//     address not formed from that load's result, takes a cycle less (never
//     under 1): two independent loads are 3 cycles, three are 4;
//   - the address stall: a load or store whose address uses the result of
//     the data-processing instruction just before it, one cycle more;
//   - a literal load (PC-relative), one cycle more for its contention with
//     the instruction fetch;
//   - division: SDIV and UDIV from 2 cycles (quotient 0) to 12 (a 32-bit
//     quotient), growing with the quotient's significant bits;
//   - IT: none when it follows a 16-bit instruction (it is folded into
//     it), else 1; an instruction that an IT block skips still takes 1;
//   - a taken branch, or any write of PC (B, BL, BX, BLX, CBZ/CBNZ, TBB/TBH,
//     POP or LDM of PC, LDR PC, MOV/ADD PC), the pipeline refill P on top of
//     its issue cycles: P = 2, and 3 when the target is a 32-bit instruction
//     that starts in the middle of a fetch word (two fetches before it can
//     issue).  TBB/TBH issue in 3, LDR PC in 2.
// Memory waits are not in these figures: the counter adds W cycles per data
// read from flash (cycle_counter.h).
#pragma once

#include <cstddef>
#include <cstdint>

enum class m4_kind : uint8_t {
  plain,      // data processing, multiplies, system: issue only
  load,       // single load (LDR, LDRB, LDRH, LDRSB, LDRSH, LDREX...)
  store,      // single store
  pair,       // LDRD, STRD: never pipelined
  multiple,   // LDM, STM, PUSH, POP
  divide,     // SDIV, UDIV
  it,         // IT
};

struct m4_insn {
  uint8_t size = 2;      // bytes: 2 or 4
  m4_kind kind = m4_kind::plain;
  uint8_t issue = 1;     // issue cycles before pipelining, stalls and refill
  bool writes_pc = false;  // branches: pays the refill
  bool conditional = false;  // B<cond>, CBZ, CBNZ: pays it only when taken (the next address is not the following one)
  bool literal = false;    // a load from [PC, #imm]
  bool register_offset = false;  // a single load or store with an index register
  bool div_signed = false;
  uint8_t div_n = 0, div_m = 0;  // divide operand registers
  uint16_t results = 0;    // registers r0..r15 the instruction writes (a load: the registers it loads)
  uint16_t address = 0;    // registers its memory address is formed from
};

// A Capstone handle in Thumb, M-profile mode with instruction details.
struct m4_decoder {
  size_t handle = 0;
  void* insn = nullptr;
};

bool m4_decoder_open(m4_decoder* d);
void m4_decoder_close(m4_decoder* d);
// Decodes the instruction at the start of `code` (at most `size` bytes,
// located at `address`).  False when it is not a valid instruction.
bool m4_decode(m4_decoder* d, const uint8_t* code, size_t size, uint32_t address, m4_insn* out);

// Issue cycles of `cur` after `prev` (null when the instruction before did
// not issue normally: the first of a count, or after a skipped one).
// Division is left to m4_divide_cycles, the refill to m4_refill_cycles.
uint32_t m4_issue_cycles(const m4_insn& cur, const m4_insn* prev);

// SDIV/UDIV with these operand values.
uint32_t m4_divide_cycles(uint32_t n, uint32_t m, bool is_signed);

// The refill a taken branch pays before `target`, located at `address`.
uint32_t m4_refill_cycles(const m4_insn& target, uint32_t address);
