// Power cuts everywhere.  For each kind of run (a plain update, an update
// that stages the incoming loader, and a run the host refuses so that it
// rolls back) starting from each kind of stage, count the run's flash
// operations, then for every operation k cut the power before it, after it
// and in its middle (with its first half done, or with its second half done).  After each cut: the boot region is untouched, nothing
// half-written reads as committed, and a second run on the flash as left
// behind must update the device.  The tables go to update_powercut_table.txt
// and update_failing_modes_table.txt in the working directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ota_crc.h"
#include "ota_update.h"
#include "trusted_loader.h"
#include "update_run_rig.h"

namespace {

struct run_kind {
  const char* name;
  bool incoming;
  bool deny;  // the host refuses the go-ahead: the run rolls back (-13)
};
constexpr run_kind runs[] = {{"plain", false, false}, {"incoming", true, false}, {"no-success", false, true}};
constexpr rig_stage_kind stages[] = {rig_stage_kind::blank, rig_stage_kind::stale_foreign,
                                     rig_stage_kind::builtin_committed, rig_stage_kind::builtin_unmarked};
constexpr ota_cut cuts[] = {ota_cut::before, ota_cut::after, ota_cut::torn, ota_cut::torn_tail};

std::vector<uint8_t>& container_of(const run_kind& r) {
  static std::vector<uint8_t> plain = rig_plain(), incoming = rig_incoming();
  return r.incoming ? incoming : plain;
}

std::string op_name(const ota_emu_op& op) {
  char text[48];
  std::snprintf(text, sizeof text, "%s 0x%05X+%u", op.erase ? "erase" : "prog", op.address, op.length);
  return text;
}

// The loader body a completed run leaves in the stage.
std::vector<uint8_t> intended_body(const run_kind& r) {
  if (!r.incoming) return {j6_trusted_loader, j6_trusted_loader + J6_TRUSTED_LOADER_BYTES};
  uint32_t offset = 0, length = 0;
  EXPECT_TRUE(rig_loader_file(&offset, &length));
  return {package + offset + J6_STAGE_HEADER_BYTES, package + offset + length};
}

// A stage "reads as committed" when its header and commit record are both
// valid.  Then the loader the header names must be whole: either the one
// this run was staging, or the stage exactly as it was before the run.
std::string committed_but_partial(const std::vector<uint8_t>& before, const std::vector<uint8_t>& body) {
  uint32_t length = 0;
  if (!j6_stage_header_check(stage, &length) || !j6_commit_record_check(stage + (J6_COMMIT_AT - J6_STAGE_BASE))) {
    return "";
  }
  if (length < J6_STAGED_LENGTH_MIN || length > J6_STAGED_LENGTH_MAX) return "header length out of range";
  const bool ours = length == J6_STAGE_HEADER_BYTES + body.size() &&
                    std::memcmp(stage + J6_STAGE_HEADER_BYTES, body.data(), body.size()) == 0;
  const uint32_t commit_at = J6_COMMIT_AT - J6_STAGE_BASE;
  const bool old = std::memcmp(stage, before.data(), length) == 0 &&
                   std::memcmp(stage + commit_at, before.data() + commit_at, J6_COMMIT_BYTES) == 0;
  return ours || old ? "" : "a valid header and commit record over a loader that is not whole";
}

struct table {
  explicit table(const char* path) : file(std::fopen(path, "w")) {}
  FILE* file;
  std::map<std::string, uint32_t> outcomes;  // second-run rc -> count
  uint32_t rows = 0;
  ~table() {
    if (file != nullptr) std::fclose(file);
  }
  void row(const std::string& text, int second_rc) {
    ++rows;
    ++outcomes["second run rc=" + std::to_string(second_rc)];
    if (file != nullptr) std::fprintf(file, "%s\n", text.c_str());
  }
};


}  // namespace

TEST(UpdatePowerCut, EveryCutPointLeavesAnUpdatableDevice) {
  table t("update_powercut_table.txt");
  if (t.file != nullptr) std::fprintf(t.file, "%-10s %-17s %3s %-18s %-9s %6s %6s\n", "run", "stage", "k", "operation",
                                      "cut", "rc1", "rc2");
  for (const run_kind& r : runs) {
    for (const rig_stage_kind s : stages) {
      // The clean run: how many flash operations, and which.
      rig_power_up(container_of(r));
      rig_stage(s);
      deny_success = r.deny ? 1 : 0;
      const int clean_rc = j6_ota_update();
      ASSERT_EQ(clean_rc, r.deny ? J6_OTA_NO_GO_AHEAD : 0) << r.name << " from " << rig_stage_name(s);
      ASSERT_EQ(ota_emu_violations, 0u) << ota_emu_first_violation;
      const uint32_t ops = ota_emu_flash_ops;
      ASSERT_LE(ops, J6_EMU_OP_LOG);
      const std::vector<ota_emu_op> log(ota_emu_ops, ota_emu_ops + ops);

      for (uint32_t k = 1; k <= ops; ++k) {
        for (const ota_cut c : cuts) {
          const std::string where = std::string(r.name) + " from " + rig_stage_name(s) + ", op " + std::to_string(k) +
                                    " (" + op_name(log[k - 1]) + "), cut " + rig_cut_name(c);
          rig_power_up(container_of(r));
          rig_stage(s);
          const std::vector<uint8_t> before(stage, stage + J6_STAGE_BYTES);
          const std::vector<uint8_t> body = intended_body(r);
          deny_success = r.deny ? 1 : 0;
          ota_emu_cut_at = k;
          ota_emu_cut_kind = c;
          const int rc1 = j6_ota_update();
          ASSERT_NE(rc1, 0) << where;
          EXPECT_EQ(commits, 0u) << where;
          EXPECT_TRUE(rig_boot_intact()) << where;
          EXPECT_EQ(committed_but_partial(before, body), "") << where;

          ota_emu_power_on();
          rig_reboot();
          const int rc2 = j6_ota_update();
          EXPECT_EQ(rc2, 0) << where << ": the device can no longer be updated";
          EXPECT_TRUE(rig_boot_intact()) << where;
          EXPECT_EQ(ota_emu_violations, 0u) << where << ": " << ota_emu_first_violation;

          char line[160];
          std::snprintf(line, sizeof line, "%-10s %-17s %3u %-18s %-9s %6d %6d", r.name, rig_stage_name(s), k,
                        op_name(log[k - 1]).c_str(), rig_cut_name(c), rc1, rc2);
          t.row(line, rc2);
        }
      }
    }
  }
  std::printf("power-cut table: %u cut points (update_powercut_table.txt)\n", t.rows);
  for (const auto& [outcome, n] : t.outcomes) std::printf("  %s: %u\n", outcome.c_str(), n);
}

// After each failing mode of the replay program the device, rebooted with
// the fault gone, is updated by the next run, except a stage that belongs
// to someone else, which stays refused and untouched.
TEST(UpdatePowerCut, AfterEachFailingModeTheNextRunDecides) {
  struct failing_mode {
    const char* name;
    bool incoming;
    rig_stage_kind stage;
    bool bad_record;
    uint32_t* fault;
    int rc1, rc2;
  };
  const failing_mode modes[] = {
      {"stale-bad-record", false, rig_stage_kind::blank, true, nullptr, J6_OTA_STAGE_NOT_OURS, J6_OTA_STAGE_NOT_OURS},
      {"no-success", false, rig_stage_kind::blank, false, &deny_success, J6_OTA_NO_GO_AHEAD, 0},
      {"cancel", false, rig_stage_kind::blank, false, &cancelled, J6_OTA_FILE_CRC_DIFFERS, 0},
      {"erase-fail", false, rig_stage_kind::blank, false, &io_failure, J6_OTA_UNSTAGE_FAILED, 0},
      {"erase-fail over stale", false, rig_stage_kind::stale_foreign, false, &io_failure, J6_OTA_UNSTAGE_FAILED, 0},
      {"erase-fail over built-in", false, rig_stage_kind::builtin_unmarked, false, &io_failure, J6_OTA_UNSTAGE_FAILED,
       0},
      {"readback-corrupt builtin", false, rig_stage_kind::blank, false, &readback_corrupt,
       J6_OTA_BUILTIN_READBACK_DIFFERS, 0},
      {"readback-corrupt link", true, rig_stage_kind::blank, false, &readback_corrupt, J6_OTA_READBACK_FAILED, 0},
  };
  table t("update_failing_modes_table.txt");
  for (const failing_mode& m : modes) {
    std::vector<uint8_t> c = m.incoming ? rig_incoming() : rig_plain();
    rig_power_up(c);
    rig_stage(m.stage);
    if (m.bad_record) {
      ASSERT_TRUE(rig_stale_stage(true)) << m.name;
    }
    const std::vector<uint8_t> before(stage, stage + J6_STAGE_BYTES);
    if (m.fault != nullptr) *m.fault = 1;
    const int rc1 = j6_ota_update();
    EXPECT_EQ(rc1, m.rc1) << m.name;
    rig_reboot();
    const int rc2 = j6_ota_update();
    EXPECT_EQ(rc2, m.rc2) << m.name;
    EXPECT_TRUE(rig_boot_intact()) << m.name;
    EXPECT_EQ(ota_emu_violations, 0u) << m.name << ": " << ota_emu_first_violation;
    if (m.rc2 != 0) {
      EXPECT_EQ(std::memcmp(stage, before.data(), J6_STAGE_BYTES), 0) << m.name;
    }
    char line[160];
    std::snprintf(line, sizeof line, "after mode %-24s rc1 %6d, next run rc2 %6d", m.name, rc1, rc2);
    t.row(line, rc2);
    std::printf("%s\n", line);
  }
}
