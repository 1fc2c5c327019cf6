/*
 * Reduces a Thumb instruction to an m4_insn through Capstone, then prices it from those facts
 * alone. m4_decode fills in kind, issue cycles and two register bit masks, results and address;
 * m4_issue_cycles intersects the masks of neighbouring instructions to find stalls and overlaps.
 * Division and refill are priced apart, since they need operand values or the branch target, and
 * the caller adds them. The pricing functions keep no state, while decoding reuses the one
 * instruction buffer in m4_decoder, which must be opened first.
 */
#include "cycle_model.h"

#include <capstone/capstone.h>

namespace {

// r0..r15 as a bit, or 0 for anything else (flags, system registers).
uint16_t reg_bit(unsigned reg) {
  if (reg >= ARM_REG_R0 && reg <= ARM_REG_R12) return static_cast<uint16_t>(1u << (reg - ARM_REG_R0));
  if (reg == ARM_REG_SP) return 1u << 13;
  if (reg == ARM_REG_LR) return 1u << 14;
  if (reg == ARM_REG_PC) return 1u << 15;
  return 0;
}

uint8_t reg_number(unsigned reg) {
  const uint16_t b = reg_bit(reg);
  uint8_t n = 0;
  while (b > (1u << n)) ++n;
  return n;
}

bool is_single_load(unsigned id) {
  switch (id) {
    case ARM_INS_LDR: case ARM_INS_LDRB: case ARM_INS_LDRH: case ARM_INS_LDRSB: case ARM_INS_LDRSH:
    case ARM_INS_LDRT: case ARM_INS_LDRBT: case ARM_INS_LDRHT: case ARM_INS_LDRSBT: case ARM_INS_LDRSHT:
    case ARM_INS_LDREX: case ARM_INS_LDREXB: case ARM_INS_LDREXH: case ARM_INS_LDA: case ARM_INS_LDAB:
    case ARM_INS_LDAH:
      return true;
    default: return false;
  }
}

bool is_single_store(unsigned id) {
  switch (id) {
    case ARM_INS_STR: case ARM_INS_STRB: case ARM_INS_STRH: case ARM_INS_STRT: case ARM_INS_STRBT:
    case ARM_INS_STRHT: case ARM_INS_STREX: case ARM_INS_STREXB: case ARM_INS_STREXH:
      return true;
    default: return false;
  }
}

bool is_multiple(unsigned id) {
  switch (id) {
    case ARM_INS_LDM: case ARM_INS_LDMDB: case ARM_INS_LDMDA: case ARM_INS_LDMIB: case ARM_INS_STM:
    case ARM_INS_STMDB: case ARM_INS_STMDA: case ARM_INS_STMIB: case ARM_INS_PUSH: case ARM_INS_POP:
      return true;
    default: return false;
  }
}

// Lets m4_decode mark these as writing PC by their id, without relying on Capstone to list PC
// among the written registers.
bool is_branch(unsigned id) {
  switch (id) {
    case ARM_INS_B: case ARM_INS_BL: case ARM_INS_BX: case ARM_INS_BLX: case ARM_INS_CBZ: case ARM_INS_CBNZ:
    case ARM_INS_TBB: case ARM_INS_TBH:
      return true;
    default: return false;
  }
}

uint16_t popcount16(uint16_t x) {
  uint16_t n = 0;
  // Each step clears the lowest set bit, so 0b1011 takes three steps.
  for (; x; x &= static_cast<uint16_t>(x - 1)) ++n;
  return n;
}

}  // namespace

bool m4_decoder_open(m4_decoder* d) {
  csh h = 0;
  if (cs_open(CS_ARCH_ARM, static_cast<cs_mode>(CS_MODE_THUMB | CS_MODE_MCLASS), &h) != CS_ERR_OK) return false;
  // Must come before cs_malloc, which allocates the detail block only when details are on;
  // m4_decode reads that block.
  cs_option(h, CS_OPT_DETAIL, CS_OPT_ON);
  d->handle = h;
  d->insn = cs_malloc(h);
  return d->insn != nullptr;
}

void m4_decoder_close(m4_decoder* d) {
  if (d->insn) cs_free(static_cast<cs_insn*>(d->insn), 1);
  if (d->handle) {
    // cs_close clears the handle it is given, hence the copy. With both fields zeroed below, a
    // second close does nothing.
    csh h = d->handle;
    cs_close(&h);
  }
  d->handle = 0;
  d->insn = nullptr;
}

bool m4_decode(m4_decoder* d, const uint8_t* code, size_t size, uint32_t address, m4_insn* out) {
  auto* insn = static_cast<cs_insn*>(d->insn);
  // cs_disasm_iter advances the pointer, size and address it is given, so it works on local
  // copies.
  const uint8_t* at = code;
  uint64_t where = address;
  if (!cs_disasm_iter(d->handle, &at, &size, &where, insn)) return false;
  const cs_arm& arm = insn->detail->arm;
  // Built aside and copied out at the end, so a failed decode leaves *out untouched.
  m4_insn r;
  r.size = static_cast<uint8_t>(insn->size);

  cs_regs read_regs, write_regs;
  uint8_t nread = 0, nwrite = 0;
  uint16_t writes = 0;
  if (cs_regs_access(d->handle, insn, read_regs, &nread, write_regs, &nwrite) == CS_ERR_OK)
    for (uint8_t i = 0; i < nwrite; ++i) writes |= reg_bit(write_regs[i]);
  r.writes_pc = (writes & (1u << 15)) != 0 || is_branch(insn->id);
  r.conditional = insn->id == ARM_INS_CBZ || insn->id == ARM_INS_CBNZ ||
                  (insn->id == ARM_INS_B && arm.cc != ARM_CC_AL && arm.cc != ARM_CC_INVALID);

  for (uint8_t i = 0; i < arm.op_count; ++i)
    if (arm.operands[i].type == ARM_OP_MEM) {
      // For ldr r0, [r1, r2] this sets bits 1 and 2, giving 0x6, and register_offset becomes true.
      r.address |= reg_bit(arm.operands[i].mem.base);
      r.address |= reg_bit(arm.operands[i].mem.index);
      r.register_offset = arm.operands[i].mem.index != ARM_REG_INVALID;
      r.literal = arm.operands[i].mem.base == ARM_REG_PC;
    }

  const unsigned id = insn->id;
  if (is_single_load(id)) {
    r.kind = m4_kind::load;
    r.issue = 2;
    // Takes the loaded register only, not the whole of writes: in ldr r0, [r1], #4 the updated r1
    // is left out, so a following access through r1 does not count as dependent on the loaded
    // value.
    r.results = arm.op_count > 0 && arm.operands[0].type == ARM_OP_REG ? reg_bit(arm.operands[0].reg) : 0;
  } else if (is_single_store(id)) {
    r.kind = m4_kind::store;
    r.issue = r.register_offset ? 2 : 1;
  } else if (id == ARM_INS_LDRD || id == ARM_INS_STRD || id == ARM_INS_LDREXD || id == ARM_INS_STREXD) {
    r.kind = m4_kind::pair;
    r.issue = 3;
    if (id == ARM_INS_LDRD)
      for (uint8_t i = 0; i < 2 && i < arm.op_count; ++i)
        if (arm.operands[i].type == ARM_OP_REG) r.results |= reg_bit(arm.operands[i].reg);
  } else if (is_multiple(id)) {
    r.kind = m4_kind::multiple;
    // the register list: every register operand but the base of LDM/STM
    uint16_t list = 0;
    // LDM and STM name their base as operand 0, PUSH and POP do not. So push {r4, r5, lr} has
    // three registers and issues in 4, and ldm r0!, {r1, r2} has two and issues in 3.
    const uint8_t first = (id == ARM_INS_PUSH || id == ARM_INS_POP) ? 0 : 1;
    for (uint8_t i = first; i < arm.op_count; ++i)
      if (arm.operands[i].type == ARM_OP_REG) list |= reg_bit(arm.operands[i].reg);
    r.issue = static_cast<uint8_t>(1 + popcount16(list));
    if (id == ARM_INS_PUSH || id == ARM_INS_POP)
      r.address = 1u << 13;
    else if (arm.op_count > 0 && arm.operands[0].type == ARM_OP_REG)
      r.address = reg_bit(arm.operands[0].reg);
    const bool loads = id == ARM_INS_LDM || id == ARM_INS_LDMDB || id == ARM_INS_LDMDA || id == ARM_INS_LDMIB ||
                       id == ARM_INS_POP;
    if (loads) r.results = list;
  } else if (id == ARM_INS_SDIV || id == ARM_INS_UDIV) {
    r.kind = m4_kind::divide;
    // Stays 0 because the real cost depends on register values, known only when the instruction
    // runs.
    r.issue = 0;  // m4_divide_cycles
    r.div_signed = id == ARM_INS_SDIV;
    r.results = writes;
    if (arm.op_count == 3) {
      r.div_n = reg_number(arm.operands[1].reg);
      r.div_m = reg_number(arm.operands[2].reg);
    } else if (arm.op_count == 2) {  // sdiv rd, rm: rd = rd / rm
      r.div_n = reg_number(arm.operands[0].reg);
      r.div_m = reg_number(arm.operands[1].reg);
    }
  } else if (id == ARM_INS_IT) {
    r.kind = m4_kind::it;
    r.issue = 1;
  } else {
    r.kind = m4_kind::plain;
    r.issue = 1;
    r.results = writes;
  }
  // Table branches fall into the plain case above, so their issue of 1 is raised here. Staying
  // plain also keeps a PC base from being charged as a literal load.
  if (id == ARM_INS_TBB || id == ARM_INS_TBH) r.issue = 3;
  *out = r;
  return true;
}

uint32_t m4_issue_cycles(const m4_insn& cur, const m4_insn* prev) {
  uint32_t c = cur.issue;
  if (cur.kind == m4_kind::it) return prev != nullptr && prev->size == 2 ? 0 : 1;
  const bool memory = cur.kind == m4_kind::load || cur.kind == m4_kind::store || cur.kind == m4_kind::pair ||
                      cur.kind == m4_kind::multiple;
  // ldr r0, [pc, #8] comes to 2 + 1 = 3.
  if (memory && cur.literal) c += 1;
  if (prev == nullptr || !memory) return c;
  // the address generation has no forwarding from the ALU
  const bool after_alu = prev->kind == m4_kind::plain || prev->kind == m4_kind::divide;
  // add r1, r1, #4 followed by ldr r0, [r1] makes the load 2 + 1 = 3. Returning here loses no
  // overlap, as that needs a load as predecessor.
  if (after_alu && (prev->results & cur.address) != 0) return c + 1;
  // a single load or store issued right behind a single load overlaps it
  const bool single = cur.kind == m4_kind::load || cur.kind == m4_kind::store;
  // Two independent loads cost 2 + 1. When the second one's address uses the first one's result,
  // it keeps its full 2. The c > 1 test keeps an immediate-offset store at 1.
  if (single && prev->kind == m4_kind::load && (prev->results & cur.address) == 0 && c > 1) c -= 1;
  return c;
}

uint32_t m4_divide_cycles(uint32_t n, uint32_t m, bool is_signed) {
  // Priced like a zero quotient, and it keeps the host from dividing by zero below.
  if (m == 0) return 2;
  uint32_t q;
  if (is_signed) {
    // magnitudes, in unsigned arithmetic (INT32_MIN has no positive twin)
    const uint32_t an = (n & 0x80000000u) ? 0u - n : n;
    const uint32_t am = (m & 0x80000000u) ? 0u - m : m;
    // INT32_MIN / -1 becomes 0x80000000 / 1, a 32-bit quotient, where a signed division on the
    // host would overflow.
    q = an / am;
  } else {
    q = n / m;
  }
  uint32_t bits = 0;
  for (; q; q >>= 1) ++bits;
  // Ten cycles spread over 32 quotient bits, rounded up: 100 / 7 = 14 has 4 bits, (40 + 31) / 32 =
  // 2, so 4 cycles.
  return 2 + (bits * 10 + 31) / 32;  // 0 bits: 2, 32 bits: 12
}

uint32_t m4_refill_cycles(const m4_insn& target, uint32_t address) {
  // Bit 1 of the address tells the middle of a 4-byte fetch word: a 32-bit target at 0x102 pays 3,
  // at 0x104 it pays 2.
  return target.size == 4 && (address & 2u) != 0 ? 3 : 2;
}
