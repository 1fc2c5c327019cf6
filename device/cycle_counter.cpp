/*
 * Attributes cycles and flash reads to emulated instructions through two Unicorn hooks, one on
 * code and one on reads of the flash range. The code hook first settles what the previous
 * instruction still owes, which is known only once the next address is, then charges the current
 * one and remembers it as the new previous. Decoded instructions are cached per address. Attach
 * comes first, then open, an optional settle and close for each count, and detach at the end.
 */
#include "cycle_counter.h"

namespace {

int unicorn_reg(uint8_t n) {
  if (n <= 12) return UC_ARM_REG_R0 + n;
  if (n == 13) return UC_ARM_REG_SP;
  if (n == 14) return UC_ARM_REG_LR;
  return UC_ARM_REG_PC;
}

// A slot is filled on the first visit and kept, failed decodes included, so the code at an address
// must not change afterwards. Pointers into other_code survive later insertions, as unordered_map
// does not move its elements.
const cycle_counter::slot* lookup(cycle_counter* c, uint32_t address) {
  cycle_counter::slot* s;
  if (address >= c->flash_begin && address < c->flash_end) {
    s = &c->flash_code[(address - c->flash_begin) / 2];
  } else {
    s = &c->other_code[address];
  }
  if (!s->decoded) {
    s->decoded = true;
    uint8_t code[4];
    if (uc_mem_read(c->uc, address, code, 4) == UC_ERR_OK)
      s->valid = m4_decode(&c->decoder, code, 4, address, &s->insn);
    else if (uc_mem_read(c->uc, address, code, 2) == UC_ERR_OK)  // the last halfword of the memory
      s->valid = m4_decode(&c->decoder, code, 2, address, &s->insn);
    for (const auto& h : c->division_helpers)
      if (address >= h.first && address < h.second) s->division = true;
  }
  return s;
}

void charge(cycle_counter* c, const cycle_counter::slot& s, uint64_t n) {
  c->now.instructions += n;
  if (s.division) c->now.division_instructions += n;
}

// Cycles charged to the instruction at `address`.
void add_cycles(cycle_counter* c, uint32_t address, uint64_t n) {
  c->now.cycles += n;
  // Code outside flash still counts in the total but has no entry in the per-halfword table.
  if (c->detail && c->code_cycles && address >= c->flash_begin && address < c->flash_end)
    (*c->code_cycles)[(address - c->flash_begin) / 2] += n;
}

// Settles the instruction before `address`: its refill when it branched,
// or the instructions an IT block skipped between them.
void settle(cycle_counter* c, uint32_t address) {
  if (!c->have_prev) return;
  uint32_t next = c->prev_address + c->prev.size;
  if (c->prev.writes_pc) {
    // a conditional branch that falls through pays nothing; every other
    // write of PC refills, even one that lands on the next instruction
    if (c->prev.conditional && address == next) return;
    // The refill depends on the size and alignment of the target, yet is booked on the branch.
    const cycle_counter::slot* t = lookup(c, address);
    if (t->valid) add_cycles(c, c->prev_address, m4_refill_cycles(t->insn, address));
    return;
  }
  if (address == next) return;
  // at most the three that follow an IT's first
  uint32_t skipped = 0;
  // Walks over the gap one decoded instruction at a time. With a 2-byte previous instruction at
  // 0x100 and the next report at 0x106, 16-bit instructions at 0x102 and 0x104 give skipped = 2,
  // hence two cycles and two instructions.
  for (int i = 0; i < 4 && next < address; ++i) {
    const cycle_counter::slot* s = lookup(c, next);
    if (!s->valid) break;
    next += s->insn.size;
    ++skipped;
  }
  if (next != address) return;  // not a skip: an exception entry or return
  add_cycles(c, c->prev_address, skipped);
  // the skipped instructions lie in the IT block's own function
  charge(c, *lookup(c, c->prev_address), skipped);
  // Makes on_code pass no predecessor, so the instruction after the gap gets neither an overlap
  // nor a stall from one that did not run just before it.
  c->prev_issued = false;
}

void on_code(uc_engine* uc, uint64_t address, uint32_t, void* user) {
  auto* c = static_cast<cycle_counter*>(user);
  if (!c->counting) return;
  const auto a = static_cast<uint32_t>(address);
  settle(c, a);
  const cycle_counter::slot* s = lookup(c, a);
  if (!s->valid) {
    // Breaks the chain: the next instruction is then costed as if it were the first.
    c->have_prev = false;
    return;
  }
  const m4_insn& insn = s->insn;
  uint32_t cycles = m4_issue_cycles(insn, c->have_prev && c->prev_issued ? &c->prev : nullptr);
  if (insn.kind == m4_kind::divide) {
    // The hook runs before the instruction executes, so the operands are still intact even when
    // the quotient overwrites one of them.
    uint32_t n = 0, m = 0;
    uc_reg_read(uc, unicorn_reg(insn.div_n), &n);
    uc_reg_read(uc, unicorn_reg(insn.div_m), &m);
    cycles += m4_divide_cycles(n, m, insn.div_signed);
  }
  add_cycles(c, a, cycles);
  charge(c, *s, 1);
  c->have_prev = true;
  c->prev_issued = true;
  c->prev = insn;
  c->prev_address = a;
}

void on_flash_read(uc_engine*, uc_mem_type, uint64_t address, int, int64_t, void* user) {
  auto* c = static_cast<cycle_counter*>(user);
  if (!c->counting) return;
  for (const auto& r : c->ram_copies)
    if (address >= r.first && address < r.second) return;
  ++c->now.flash_reads;
  if (!c->detail) return;
  if (c->code_reads && c->have_prev && c->prev_address >= c->flash_begin && c->prev_address < c->flash_end)
    ++(*c->code_reads)[(c->prev_address - c->flash_begin) / 2];  // the instruction in progress
  if (c->flash_words) {
    const uint64_t word = (address - c->flash_begin) / 4;
    // Attach does not size flash_words; the caller does, and reads beyond its size are left out of
    // it.
    if (word < c->flash_words->size()) ++(*c->flash_words)[word];
  }
}

}  // namespace

// Unicorn keeps c as the hooks' user pointer, so the counter must stay at the same address until
// detach.
bool cycle_counter_attach(cycle_counter* c, uc_engine* uc) {
  c->uc = uc;
  if (!m4_decoder_open(&c->decoder)) return false;
  c->flash_code.assign((c->flash_end - c->flash_begin) / 2, {});
  if (c->code_cycles) c->code_cycles->assign(c->flash_code.size(), 0);
  if (c->code_reads) c->code_reads->assign(c->flash_code.size(), 0);
  // A begin above the end (1, 0) asks Unicorn to call the hook for every address.
  if (uc_hook_add(uc, &c->code_hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), c, 1, 0) != UC_ERR_OK)
    return false;
  return uc_hook_add(uc, &c->read_hook, UC_HOOK_MEM_READ, reinterpret_cast<void*>(on_flash_read), c,
                     c->flash_begin, c->flash_end - 1) == UC_ERR_OK;
}

// The hooks go before the decoder, because on_code decodes through it. The emulator must still be
// open here.
void cycle_counter_detach(cycle_counter* c) {
  if (c->uc) {
    uc_hook_del(c->uc, c->code_hook);
    uc_hook_del(c->uc, c->read_hook);
  }
  m4_decoder_close(&c->decoder);
  c->uc = nullptr;
}

// Only the totals restart; the per-halfword and per-word tables go on adding up over several
// counts.
void cycle_counter_open(cycle_counter* c) {
  c->counting = true;
  c->now = {};
  c->have_prev = false;
}

void cycle_counter_settle(cycle_counter* c, uint32_t next_pc) {
  if (c->counting) settle(c, next_pc);
}

// Does not settle: a final branch's refill is included only if cycle_counter_settle ran before.
cycle_counts cycle_counter_close(cycle_counter* c) {
  c->counting = false;
  c->have_prev = false;
  return c->now;
}
