// Stages that an earlier order of the claim's erases left locked (every
// later run refused with -15, whatever container came), each with the
// fault that locked it: after the fault, the next clean run updates.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ota_update.h"
#include "trusted_loader.h"
#include "update_run_rig.h"
#include "update_run_stage.h"
#include "update_stage_gen.h"

namespace {

struct example {
  const char* name;
  gen_stage g;
};

// Stages of the family's tags whose content the claim cannot recognise on
// its own: a valid commit record over a broken or erased header with loader
// bytes left, or a valid header over a loader the family does not know.
const example examples[] = {
    {"previous tag, valid header over an untagged 5000-byte loader, valid commit",
     {GEN_TAG_PREVIOUS, GEN_HEADER_VALID, GEN_BODY_UNTAGGED_5000, GEN_COMMIT_OWN, 1}},
    {"legacy tag, broken header over the built-in loader, valid commit",
     {GEN_TAG_LEGACY, GEN_HEADER_CRC_BROKEN, GEN_BODY_BUILTIN, GEN_COMMIT_OWN, 1}},
    {"current tag, erased header over a tagged loader, valid commit",
     {GEN_TAG_CURRENT, GEN_HEADER_ERASED, GEN_BODY_TAGGED_9000, GEN_COMMIT_FOREIGN_LOADER, 1}},
    {"previous tag, valid header over erased bytes, valid commit",
     {GEN_TAG_PREVIOUS, GEN_HEADER_VALID, GEN_BODY_ERASED, GEN_COMMIT_OWN, 1}},
    {"legacy tag, valid header over the known loader with sectors 1 and up erased, valid commit",
     {GEN_TAG_LEGACY, GEN_HEADER_VALID, GEN_BODY_KNOWN_CUT, GEN_COMMIT_OWN, 1}},
    {"previous tag, valid header over an untagged loader, garbage in the commit slot",
     {GEN_TAG_PREVIOUS, GEN_HEADER_VALID, GEN_BODY_UNTAGGED_5000, GEN_COMMIT_GARBAGE, 7}},
    {"legacy tag over a blank stage, another identity's whole record",
     {GEN_TAG_LEGACY, GEN_HEADER_ERASED, GEN_BODY_ERASED, GEN_COMMIT_TZ3, 1}},
};

struct fault {
  const char* name;
  bool erase;         // the operation struck: the record sector's erase, or the tag's program
  ota_cut cut;        // at that operation (none: the sector is worn instead)
  uint32_t seeds;     // tear patterns tried, for the NOR tear
  ota_wear wear;      // the record sector worn, for every operation on it
  bool deny;          // the host refuses the go-ahead
};
const fault faults[] = {
    {"cut right after the record sector's erase", true, ota_cut::after, 1, ota_wear::none, false},
    {"the record sector's erase torn", true, ota_cut::torn, 1, ota_wear::none, false},
    {"the record sector's erase torn at its end", true, ota_cut::torn_tail, 1, ota_wear::none, false},
    {"the record sector's erase NOR-torn", true, ota_cut::nor, 48, ota_wear::none, false},
    {"the record sector's erase refused once", true, ota_cut::refused, 1, ota_wear::none, false},
    {"the tag program refused once", false, ota_cut::refused, 1, ota_wear::none, false},
    {"the tag program NOR-torn", false, ota_cut::nor, 16, ota_wear::none, false},
    {"the record sector worn for programming", false, ota_cut::none, 1, ota_wear::program, false},
    {"the record sector worn for programming, the go-ahead refused", false, ota_cut::none, 1, ota_wear::program, true},
    {"the record sector worn for erasing", false, ota_cut::none, 1, ota_wear::erase, false},
};

// The operation number (1-based) of the first erase of the record sector,
// or of the first program of the tag, in a clean run from the stage now in
// place; 0 when the run makes none.
uint32_t operation_of(bool erase, std::vector<uint8_t>& container, const std::vector<uint8_t>& start) {
  rig_power_up(container);
  std::memcpy(stage, start.data(), J6_STAGE_BYTES);
  EXPECT_EQ(j6_ota_update(), 0);
  for (uint32_t k = 0; k < ota_emu_flash_ops && k < J6_EMU_OP_LOG; ++k) {
    const ota_emu_op& op = ota_emu_ops[k];
    if (op.erase == erase && op.address == (erase ? J6_STAGE_RECORD_SECTOR : J6_OWNER_AT)) return k + 1;
  }
  return 0;
}

// A valid header and commit record over anything but a whole loader: what
// the run staged, or exactly what was there before.
bool committed_over_partial(const std::vector<uint8_t>& before) {
  uint32_t length = 0;
  if (!j6_stage_header_check(stage, &length) || !j6_commit_record_check(stage_at(J6_COMMIT_AT))) return false;
  const bool builtin = length == J6_STAGE_HEADER_BYTES + J6_TRUSTED_LOADER_BYTES &&
                       std::memcmp(stage_at(J6_STAGE_BODY_AT), j6_trusted_loader, J6_TRUSTED_LOADER_BYTES) == 0;
  const bool as_before = length <= J6_STAGE_BYTES && std::memcmp(stage, before.data(), length) == 0;
  return !builtin && !as_before;
}

// Run 1 with the fault from `start`, then the clean run, which must update.
void expect_updated_after(const std::string& what, std::vector<uint8_t>& container, const std::vector<uint8_t>& start,
                          const fault& f, uint32_t k, uint32_t seed) {
  rig_power_up(container);
  std::memcpy(stage, start.data(), J6_STAGE_BYTES);
  deny_success = f.deny ? 1 : 0;
  if (f.wear != ota_wear::none) {
    ota_emu_worn_sector = J6_STAGE_RECORD_SECTOR;
    ota_emu_worn = f.wear;
  } else {
    ota_emu_cut_at = k;
    ota_emu_cut_kind = f.cut;
    ota_emu_tear_seed = seed;
  }
  const int rc1 = j6_ota_update();
  EXPECT_NE(rc1, 0) << what;
  EXPECT_FALSE(committed_over_partial(start)) << what << ": reads as committed over a loader that is not whole";
  ota_emu_power_on();
  rig_reboot();  // the sector replaced, the host willing
  EXPECT_EQ(j6_ota_update(), 0) << what << " (run 1 gave " << rc1 << "): the device can no longer be updated";
  EXPECT_EQ(commits, 1u) << what;
  EXPECT_EQ(std::memcmp(stage_at(J6_STAGE_BODY_AT), j6_trusted_loader, J6_TRUSTED_LOADER_BYTES), 0) << what;
  EXPECT_EQ(std::memcmp(stage_at(J6_OWNER_AT), kest_ota_owner, J6_OWNER_BYTES), 0) << what;
  EXPECT_TRUE(rig_boot_intact()) << what;
  EXPECT_EQ(ota_emu_violations, 0u) << what << ": " << ota_emu_first_violation;
}

}  // namespace

TEST(UpdateNeverLocks, EachExampleStageUpdatesAfterEachFaultThatLockedIt) {
  static std::vector<uint8_t> plain = rig_plain();
  for (const example& e : examples) {
    rig_power_up(plain);
    gen_write_stage(e.g);
    const std::vector<uint8_t> start(stage, stage + J6_STAGE_BYTES);
    for (const fault& f : faults) {
      const uint32_t k = f.wear != ota_wear::none ? 0 : operation_of(f.erase, plain, start);
      if (f.wear == ota_wear::none) {
        ASSERT_NE(k, 0u) << e.name << ": " << f.name;
      }
      for (uint32_t seed = 1; seed <= f.seeds; ++seed) {
        expect_updated_after(std::string(e.name) + ", " + f.name + ", seed " + std::to_string(seed), plain, start, f, k,
                             seed);
      }
    }
  }
}

// A stage taken on its content whose loader reaches into the record
// sector: its commit record is withdrawn before that sector is erased, so
// that no tear of the erase leaves it reading as committed over a loader
// whose tail is gone.
TEST(UpdateNeverLocks, ACommitOverTheRecordSectorIsWithdrawnBeforeItsErase) {
  static std::vector<uint8_t> longest = rig_pack({"--loader-size", std::to_string(J6_STAGE_BODY_MAX)});
  static std::vector<uint8_t> plain = rig_plain();
  rig_power_up(longest);
  ASSERT_TRUE(rig_stale_stage(false));
  const std::vector<uint8_t> start(stage, stage + J6_STAGE_BYTES);
  const uint32_t k = operation_of(true, plain, start);
  ASSERT_GT(k, 1u) << "the record is withdrawn before the record sector's erase";
  EXPECT_FALSE(ota_emu_ops[0].erase);
  EXPECT_EQ(ota_emu_ops[0].address, J6_COMMIT_AT);
  const fault torn = {"the record sector's erase NOR-torn", true, ota_cut::nor, 64, ota_wear::none, false};
  for (uint32_t seed = 1; seed <= torn.seeds; ++seed) {
    expect_updated_after("longest loader, " + std::string(torn.name) + ", seed " + std::to_string(seed), plain, start,
                         torn, k, seed);
  }
  const fault withdrawal = {"the withdrawal NOR-torn", false, ota_cut::nor, 16, ota_wear::none, false};
  for (uint32_t seed = 1; seed <= withdrawal.seeds; ++seed) {
    expect_updated_after("longest loader, " + std::string(withdrawal.name) + ", seed " + std::to_string(seed), plain,
                         start, withdrawal, 1, seed);
  }
}

// The failure exit over a valid commit record (what a commit whose
// read-back failed after it was programmed leaves): the record is withdrawn
// by programming, not by an erase of its own, so the record sector is
// erased once, last; and no cut, tear or refusal anywhere in the exit leaves
// the stage reading as committed over a loader that is not whole, nor one
// the next run cannot update.
TEST(UpdateNeverLocks, TheFailureExitOverAValidCommitErasesTheRecordSectorOnceAndLast) {
  static std::vector<uint8_t> plain = rig_plain();
  rig_power_up(plain);
  ASSERT_EQ(j6_ota_update(), 0);
  const std::vector<uint8_t> committed_stage(stage, stage + J6_STAGE_BYTES);

  rig_reboot();
  ota_touched = 1;
  ASSERT_EQ(ota_unstage(), 0);
  const uint32_t ops = ota_emu_flash_ops;
  ASSERT_LE(ops, J6_EMU_OP_LOG);
  uint32_t record_erases = 0;
  for (uint32_t k = 0; k < ops; ++k) {
    record_erases += ota_emu_ops[k].erase && ota_emu_ops[k].address == J6_STAGE_RECORD_SECTOR ? 1 : 0;
  }
  EXPECT_EQ(erases, J6_STAGE_SECTORS);
  EXPECT_EQ(record_erases, 1u);
  EXPECT_TRUE(ota_emu_ops[ops - 1].erase && ota_emu_ops[ops - 1].address == J6_STAGE_RECORD_SECTOR);
  EXPECT_FALSE(ota_emu_ops[0].erase) << "the commit is withdrawn before anything it names is erased";
  for (uint32_t i = 0; i < J6_STAGE_BYTES; ++i) ASSERT_EQ(stage[i], 0xFF) << "stage byte " << i;

  struct cut_kind {
    ota_cut cut;
    uint32_t seeds;
  };
  const cut_kind cuts[] = {{ota_cut::before, 1}, {ota_cut::after, 1},   {ota_cut::torn, 1},
                           {ota_cut::torn_tail, 1}, {ota_cut::refused, 1}, {ota_cut::nor, 32}};
  for (uint32_t k = 1; k <= ops; ++k) {
    for (const cut_kind& c : cuts) {
      for (uint32_t seed = 1; seed <= c.seeds; ++seed) {
        const std::string what = "operation " + std::to_string(k) + " of the exit, cut " +
                                 rig_cut_name(c.cut) + ", seed " + std::to_string(seed);
        rig_power_up(plain);
        std::memcpy(stage, committed_stage.data(), J6_STAGE_BYTES);
        ota_touched = 1;
        ota_emu_cut_at = k;
        ota_emu_cut_kind = c.cut;
        ota_emu_tear_seed = seed;
        const int rc = ota_unstage();
        EXPECT_TRUE(rc == 0 || rc == J6_OTA_UNSTAGE_FAILED) << what << ": " << rc;
        EXPECT_FALSE(committed_over_partial(committed_stage))
            << what << ": reads as committed over a loader that is not whole";
        ota_emu_power_on();
        rig_reboot();
        EXPECT_EQ(j6_ota_update(), 0) << what << ": the device can no longer be updated";
        EXPECT_EQ(ota_emu_violations, 0u) << what << ": " << ota_emu_first_violation;
      }
    }
  }
}
