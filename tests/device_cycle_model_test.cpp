// The cycle estimate of the emulated Cortex-M4 on small kernels whose cycle
// counts follow from the core's published timings: each kernel runs on the
// emulator with the counter open from its first instruction to its end.
#include <gtest/gtest.h>
#include <unicorn/unicorn.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "cycle_counter.h"

namespace {

constexpr uint32_t kFlash = 0x08000000;
constexpr uint32_t kRam = 0x20000000;
constexpr uint32_t kFlashData = kFlash + 0x1000;  // a table in flash

struct kernel {
  const char* name;
  std::vector<uint16_t> code;  // Thumb halfwords, in order
  std::vector<std::pair<int, uint32_t>> regs;
  uint64_t cycles;       // at 0 wait states
  uint64_t instructions;
  uint64_t flash_reads;
};

cycle_counts run_kernel(const kernel& k) {
  uc_engine* uc = nullptr;
  EXPECT_EQ(uc_open(UC_ARCH_ARM, static_cast<uc_mode>(UC_MODE_THUMB | UC_MODE_MCLASS), &uc), UC_ERR_OK);
  std::unique_ptr<uc_engine, decltype(&uc_close)> guard(uc, uc_close);
  uc_ctl_set_cpu_model(uc, UC_CPU_ARM_CORTEX_M4);
  uc_mem_map(uc, kFlash, 0x10000, UC_PROT_ALL);
  uc_mem_map(uc, kRam, 0x10000, UC_PROT_ALL);
  std::vector<uint8_t> bytes;
  for (uint16_t h : k.code) {
    bytes.push_back(static_cast<uint8_t>(h));
    bytes.push_back(static_cast<uint8_t>(h >> 8));
  }
  uc_mem_write(uc, kFlash, bytes.data(), bytes.size());
  // RAM word 0 points at RAM word 4, so that a load through a loaded
  // pointer stays in RAM.
  const uint32_t ram[2] = {kRam + 16, 7};
  uc_mem_write(uc, kRam, ram, sizeof ram);
  uint32_t sp = kRam + 0x8000;
  uc_reg_write(uc, UC_ARM_REG_SP, &sp);
  for (const auto& r : k.regs) {
    uint32_t v = r.second;
    uc_reg_write(uc, r.first, &v);
  }
  cycle_counter c;
  c.flash_begin = kFlash;
  c.flash_end = kFlash + 0x10000;
  EXPECT_TRUE(cycle_counter_attach(&c, uc));
  cycle_counter_open(&c);
  const uint32_t end = kFlash + static_cast<uint32_t>(bytes.size());
  EXPECT_EQ(uc_emu_start(uc, kFlash | 1, end, 0, 0), UC_ERR_OK) << k.name;
  uint32_t pc = 0;
  uc_reg_read(uc, UC_ARM_REG_PC, &pc);
  EXPECT_EQ(pc, end) << k.name;
  cycle_counter_settle(&c, pc);
  const cycle_counts got = cycle_counter_close(&c);
  cycle_counter_detach(&c);
  return got;
}

const uint32_t kBack = kFlash + 5;  // the return address of the POP kernel: its NOP at +4, Thumb

TEST(DeviceCycleModel, KernelsTakeTheCyclesTheTimingsGive) {
  const std::vector<kernel> kernels = {
      // two independent loads pipeline: 2 + 1
      {"ldr r0,[r1]; ldr r1,[r2]", {0x6808, 0x6811}, {{UC_ARM_REG_R1, kRam}, {UC_ARM_REG_R2, kRam}}, 3, 2, 0},
      // three: 2 + 1 + 1
      {"ldr r0,[r1]; ldr r3,[r2]; ldr r4,[r5]", {0x6808, 0x6813, 0x682C},
       {{UC_ARM_REG_R1, kRam}, {UC_ARM_REG_R2, kRam}, {UC_ARM_REG_R5, kRam}}, 4, 3, 0},
      // the second address is the first load's result: no pipelining
      {"ldr r0,[r1]; ldr r3,[r0]", {0x6808, 0x6803}, {{UC_ARM_REG_R1, kRam}}, 4, 2, 0},
      // an address just computed by the ALU stalls a cycle: 1 + 2 + 1
      {"add.w r1,r1,#4; ldr r0,[r1]", {0xF101, 0x0104, 0x6808}, {{UC_ARM_REG_R1, kRam}}, 4, 2, 0},
      // str imm 1, str reg 2 (a store does not pipeline after a store), a
      // load after a register-offset store 2, a register-offset store after
      // a load pipelines to 1
      {"str r0,[r1,#4]; str r0,[r1,r2]; ldr r3,[r4]; str r0,[r1,r2]", {0x6048, 0x5088, 0x6823, 0x5088},
       {{UC_ARM_REG_R1, kRam + 64}, {UC_ARM_REG_R2, 8}, {UC_ARM_REG_R4, kRam}}, 6, 4, 0},
      // push of 5: 6; ldm of 3: 4; ldrd: 3; mul, smull, mla: 1 each; pop of 5: 6
      {"push {r4-r7,lr}; ldm r1,{r3-r5}; ldrd r3,r4,[r1]; mul; smull; mla; pop {r4-r7,lr}",
       {0xB5F0, 0xE891, 0x0038, 0xE9D1, 0x3400, 0xFB04, 0xF305, 0xFB85, 0x3406, 0xFB04, 0x6305, 0xE8BD, 0x40F0},
       {{UC_ARM_REG_R1, kRam}}, 22, 7, 0},
      // movs 1; 4 x subs 1; bne taken 3 x (1 + 2), not taken 1
      {"movs r0,#4; 1: subs r0,#1; bne 1b", {0x2004, 0x3801, 0xD1FD}, {}, 15, 9, 0},
      // cmp 1; ite folded behind the 16-bit cmp 0; the skipped movne 1; moveq 1
      {"cmp r0,r0; ite ne; movne r1,#1; moveq r1,#2", {0x4280, 0xBF14, 0x2101, 0x2102}, {}, 3, 4, 0},
      // a taken branch to a 16-bit instruction: 1 + 2, then the add 1
      {"b.n 1f; nop; 1: add.w r0,r0,#1", {0xE000, 0xBF00, 0xF100, 0x0001}, {}, 4, 2, 0},
      // to a 32-bit instruction that starts mid-word: 1 + 3, then 1
      {"b.n 1f; nop; nop; 1: add.w r0,r0,#1", {0xE001, 0xBF00, 0xBF00, 0xF100, 0x0001}, {}, 5, 2, 0},
      // cbz taken 1 + 2, then the nop it lands on
      {"cbz r0,1f; nop; 1: nop", {0xB100, 0xBF00, 0xBF00}, {{UC_ARM_REG_R0, 0}}, 4, 2, 0},
      // not taken: 1 + 1 + 1
      {"cbz r0,1f (not taken); nop; 1: nop", {0xB100, 0xBF00, 0xBF00}, {{UC_ARM_REG_R0, 1}}, 3, 3, 0},
      // bl 1 + 2, the nop at its target 1
      {"bl 1f; nop; 1: nop", {0xF000, 0xF801, 0xBF00, 0xBF00}, {}, 4, 2, 0},
      // push of 2: 3; pop of 2 with PC: 3 + 2; the nop it returns to 1
      {"push {r4,lr}; pop {r4,pc}; nop", {0xB510, 0xBD10, 0xBF00}, {{UC_ARM_REG_LR, kBack}}, 9, 3, 0},
      // divide: quotient 0 takes 2, a 31-bit one 12 (0x7FFFFFFF / 1), 33 (6 bits) 4
      {"udiv r3,r1,r2 (1/100)", {0xFBB1, 0xF3F2}, {{UC_ARM_REG_R1, 1}, {UC_ARM_REG_R2, 100}}, 2, 1, 0},
      {"udiv r3,r1,r2 (0x7FFFFFFF/1)", {0xFBB1, 0xF3F2}, {{UC_ARM_REG_R1, 0x7FFFFFFF}, {UC_ARM_REG_R2, 1}}, 12, 1, 0},
      {"udiv r3,r1,r2 (100/3)", {0xFBB1, 0xF3F2}, {{UC_ARM_REG_R1, 100}, {UC_ARM_REG_R2, 3}}, 4, 1, 0},
      // a load whose address a multiply made: 1 + 2 + 1
      {"mul.w r0,r1,r0; ldr r0,[r0]", {0xFB01, 0xF000, 0x6800}, {{UC_ARM_REG_R0, kRam}, {UC_ARM_REG_R1, 1}}, 4, 2, 0},
      // a table read from flash: 2 cycles and one waiting read
      {"ldr r0,[r1] (flash)", {0x6808}, {{UC_ARM_REG_R1, kFlashData}}, 2, 1, 1},
      // a literal: 2 + 1 for the fetch contention, one waiting read; the nop 1
      {"ldr r0,[pc,#0]; nop", {0x4800, 0xBF00}, {}, 4, 2, 1},
  };
  for (const kernel& k : kernels) {
    const cycle_counts got = run_kernel(k);
    EXPECT_EQ(got.cycles, k.cycles) << k.name;
    EXPECT_EQ(got.instructions, k.instructions) << k.name;
    EXPECT_EQ(got.flash_reads, k.flash_reads) << k.name;
    EXPECT_EQ(got.cycles_at(5), k.cycles + 5 * k.flash_reads) << k.name;
  }
}

TEST(DeviceCycleModel, SignedDivideTimesTheQuotientsMagnitude) {
  EXPECT_EQ(m4_divide_cycles(static_cast<uint32_t>(-100), 3, true), m4_divide_cycles(100, 3, false));
  EXPECT_EQ(m4_divide_cycles(0x80000000u, 1, true), 12u);  // INT32_MIN / 1: a 32-bit magnitude
  EXPECT_EQ(m4_divide_cycles(5, 0, false), 2u);            // by zero: the result is 0 at once
}

}  // namespace
