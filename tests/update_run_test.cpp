// The update run on the emulated platform: which stages it takes, the
// known release, every flash operation refused once, and the platform's own
// rules.  Replay-level outcomes of each mode are pinned by tools/ota-suite.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>
#include <functional>
#include <string>
#include <vector>

#include "native_digest.h"
#include "ota_crc.h"
#include "ota_known_release.h"
#include "ota_link.h"
#include "ota_update.h"
#include "trusted_loader.h"
#include "update_run_rig.h"
#include "update_run_stage.h"

namespace {

bool stage_blank() {
  for (uint8_t b : stage) {
    if (b != 0xFF) return false;
  }
  return true;
}

// Writes the stale family stage (foreign tag, valid header and commit
// record) that `source` yields.
void stale_from(std::vector<uint8_t>& source) {
  rig_power_up(source);
  ASSERT_TRUE(rig_stale_stage(false));
}

struct claim_case {
  const char* name;
  std::function<void()> prepare;  // writes the stage; the plain container is served afterwards
  int rc;
};

}  // namespace

TEST(UpdateRunClaim, EachStageContentIsTakenOrRefusedAsItsOwnerAllows) {
  static std::vector<uint8_t> plain = rig_plain();
  static std::vector<uint8_t> untagged = rig_pack({"--no-loader-tag"});
  // The longest loader a stage holds: its staged length is the largest a
  // stage header may name.
  static std::vector<uint8_t> longest = rig_pack({"--loader-size", std::to_string(J6_STAGE_BODY_MAX)});
  const auto tag = [](const uint8_t* t, uint32_t n) { std::memcpy(stage_at(J6_OWNER_AT), t, n); };
  const auto foreign_tag = [] { std::memcpy(stage_at(J6_OWNER_AT), "FOREIGN-OTA-STAG", J6_OWNER_BYTES); };
  const auto stale = [] { stale_from(plain); };
  const auto interrupted_claim = [stale] {  // the record sector erased by a claim of ours, power lost
    stale();
    std::memset(stage_at(J6_STAGE_RECORD_SECTOR), 0xFF, J6_STAGE_SECTOR_BYTES);
  };
  const claim_case cases[] = {
      {"blank", [] {}, 0},
      {"current tag", [&] { tag(kest_ota_owner, J6_OWNER_BYTES); }, 0},
      {"previous tag", [&] { tag(kest_ota_old_owner, J6_OWNER_BYTES); }, 0},
      {"legacy tag", [&] { tag(j6_legacy_torvex_owner, J6_OWNER_BYTES); }, 0},
      {"foreign tag over a blank stage", foreign_tag, J6_OTA_STAGE_NOT_OURS},
      {"one stray byte", [] { *stage_at(0xE2345) = 0x7F; }, J6_OTA_STAGE_NOT_OURS},
      {"built-in loader under a foreign tag",
       [&] {
         rig_stage(rig_stage_kind::builtin_unmarked);
       },
       0},
      {"family stage whose loader carries the tag", stale, 0},
      {"family stage whose loader lacks the tag", [] { stale_from(untagged); }, J6_OTA_STAGE_NOT_OURS},
      {"family stage of the longest loader", [] { stale_from(longest); }, 0},
      {"family stage whose header names LOADER.BIX",  // every byte of the name counts
       [stale] {
         stale();
         *stage_at(J6_STAGE_HEADER_AT + J6_STAGE_HDR_NAME_AT + 9) = 'X';
         ota_crc_field_put(stage_at(J6_STAGE_HEADER_AT), J6_STAGE_HEADER_BYTES);
       },
       J6_OTA_STAGE_NOT_OURS},
      {"family stage with a broken commit record",
       [stale] {
         stale();
         *stage_at(J6_COMMIT_AT + 2) = 0x0C;
       },
       J6_OTA_STAGE_NOT_OURS},
      {"family header and loader, record sector erased", interrupted_claim, 0},
      {"the same with our tag half written",
       [&] {
         interrupted_claim();
         tag(kest_ota_owner, J6_OWNER_BYTES / 2);
       },
       0},
      // A NOR part torn while erasing the record sector keeps any subset of
      // its bytes: the whole foreign tag may survive the commit record.
      {"the same under a foreign tag",
       [&] {
         interrupted_claim();
         foreign_tag();
       },
       0},
      {"family header and loader, commit record partly erased, foreign tag",
       [stale] {
         stale();
         for (uint32_t i = 0; i < J6_COMMIT_BYTES; i += 3) *stage_at(J6_COMMIT_AT + i) = 0xFF;
       },
       0},
      {"the same, its loader lacking the tag",
       [] {
         stale_from(untagged);
         for (uint32_t i = 0; i < J6_COMMIT_BYTES; i += 3) *stage_at(J6_COMMIT_AT + i) = 0xFF;
       },
       J6_OTA_STAGE_NOT_OURS},
      {"blank but for bits of a commit record torn twice",
       [] {
         uint8_t r[J6_COMMIT_BYTES];
         j6_commit_record_build(r, J6_IDENTITY_FOREIGN);
         for (uint32_t i = 56; i < J6_COMMIT_BYTES; ++i) *stage_at(J6_COMMIT_AT + i) = static_cast<uint8_t>(r[i] | 0xF0);
       },
       0},
      {"blank but for a commit record byte no family record has",
       [] { *stage_at(J6_COMMIT_AT + 2) = 0x0C; },
       J6_OTA_STAGE_NOT_OURS},
      {"blank but for part of the legacy tag",
       [&] {
         tag(j6_legacy_torvex_owner, J6_OWNER_BYTES);
         for (uint32_t i = 0; i < J6_OWNER_BYTES; i += 2) *stage_at(J6_OWNER_AT + i) = 0xFF;
       },
       0},
      {"blank but for half of our tag", [&] { tag(kest_ota_owner, J6_OWNER_BYTES / 2); }, 0},
      {"blank but for a tag slot that is not ours",
       [] { std::memset(stage_at(J6_OWNER_AT), 0x00, J6_OWNER_BYTES); },
       J6_OTA_STAGE_NOT_OURS},
  };
  for (const claim_case& c : cases) {
    rig_power_up(plain);
    c.prepare();
    package = plain.data();
    package_len = static_cast<uint32_t>(plain.size());
    rig_reboot();
    const std::vector<uint8_t> before(stage, stage + J6_STAGE_BYTES);
    EXPECT_EQ(j6_ota_update(), c.rc) << c.name;
    EXPECT_EQ(ota_emu_violations, 0u) << c.name << ": " << ota_emu_first_violation;
    if (c.rc != 0) {
      EXPECT_EQ(erases + writes + special_requests, 0u) << c.name;
      EXPECT_EQ(std::memcmp(stage, before.data(), J6_STAGE_BYTES), 0) << c.name << ": refused stage was changed";
    } else {
      EXPECT_EQ(commits, 1u) << c.name;
      EXPECT_EQ(std::memcmp(stage_at(J6_STAGE_BODY_AT), j6_trusted_loader, J6_TRUSTED_LOADER_BYTES), 0) << c.name;
    }
  }
}

TEST(UpdateRunKnownRelease, BuildConstantsDescribeThePackersRelease) {
  ota_pack_result r;
  const std::vector<uint8_t> c = rig_pack({"--seed", "2", "--app-size", "90000", "--loader-size", "5000"}, &r);
  const uint8_t* loader = c.data() + r.loader_offset;
  EXPECT_EQ(r.loader_body_length, J6_OTA_KNOWN_LOADER_LENGTH);
  EXPECT_EQ(ota_crc16(loader + 32, r.loader_body_length, 0), J6_OTA_KNOWN_LOADER_CRC);
  EXPECT_EQ(ota_crc16(loader + 2, 30, 0), J6_OTA_KNOWN_LOADER_HEADER_CRC);
  kest_sha256_ctx ctx;
  kest_sha256_init(&ctx);
  kest_sha256_add(&ctx, c.data() + r.app_offset, r.app_length);
  uint8_t digest[KEST_SHA256_BYTES];
  kest_sha256_end(&ctx, digest);
  EXPECT_EQ(std::memcmp(digest, J6_OTA_KNOWN_APP_DIGEST, sizeof digest), 0);
}

TEST(UpdateRunKnownRelease, ItsLoaderIsStagedFromTheLinkAsTheDevicesOwn) {
  ota_pack_result r;
  std::vector<uint8_t> c = rig_pack({"--seed", "2", "--app-size", "90000", "--loader-size", "5000"}, &r);
  rig_power_up(c);
  ASSERT_EQ(j6_ota_update(), 0);
  EXPECT_EQ(j6_staged_foreign_loader, 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(committed + J6_COMMIT_IDENTITY_AT), J6_IDENTITY_OWN);
  EXPECT_EQ(std::memcmp(stage_at(J6_STAGE_BODY_AT), c.data() + r.loader_offset + 32, r.loader_body_length), 0);

  // The same loader with another application is checked like any other
  // loader and staged as foreign.
  const std::string body = "update_run_known_loader_body." + std::to_string(getpid()) + ".bin";
  FILE* f = std::fopen(body.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(c.data() + r.loader_offset + 32, 1, r.loader_body_length, f);
  std::fclose(f);
  std::vector<uint8_t> other = rig_pack({"--seed", "3", "--loader-body", body});
  rig_power_up(other);
  ASSERT_EQ(j6_ota_update(), 0);
  EXPECT_EQ(j6_staged_foreign_loader, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(committed + J6_COMMIT_IDENTITY_AT), J6_IDENTITY_FOREIGN);
}

// Each flash operation of a plain run, refused once with the power on: the
// run ends with the code of its step and leaves the stage blank.
TEST(UpdateRunFaults, EveryRefusedFlashOperationEndsInItsCodeWithTheStageErased) {
  static std::vector<uint8_t> plain = rig_plain();
  rig_power_up(plain);
  ASSERT_EQ(j6_ota_update(), 0);
  const uint32_t ops = ota_emu_flash_ops;
  const std::vector<ota_emu_op> log(ota_emu_ops, ota_emu_ops + ops);
  for (uint32_t k = 1; k <= ops; ++k) {
    const ota_emu_op& op = log[k - 1];
    int want = J6_OTA_PROGRAM_FAILED;  // owner tag and loader body
    if (op.erase) want = J6_OTA_ERASE_FAILED;
    if (!op.erase && op.address == J6_STAGE_HEADER_AT) want = J6_OTA_HEADER_PROGRAM_FAILED;
    if (!op.erase && op.address == J6_COMMIT_AT) want = J6_OTA_COMMIT_FAILED;
    rig_power_up(plain);
    ota_emu_cut_at = k;
    ota_emu_cut_kind = ota_cut::refused;
    EXPECT_EQ(j6_ota_update(), want) << "operation " << k;
    EXPECT_TRUE(stage_blank()) << "operation " << k;
    EXPECT_EQ(commits, 0u) << "operation " << k;
    EXPECT_EQ(ota_emu_violations, 0u) << ota_emu_first_violation;
  }
  // A roll-back erase that fails turns the run's code into -17.
  rig_power_up(plain);
  deny_success = 1;
  ota_emu_cut_at = ops + 1;  // the first erase of the failure exit
  ota_emu_cut_kind = ota_cut::refused;
  EXPECT_EQ(j6_ota_update(), J6_OTA_UNSTAGE_FAILED);
  EXPECT_EQ(ota_touched, 1);
}

TEST(UpdateRunPlatform, FlashOnlyClearsBitsAndFaultsStrikeWhereTheyShould) {
  static std::vector<uint8_t> plain = rig_plain();
  rig_power_up(plain);
  ota_emu_strict = 0;
  const uint8_t f0 = 0xF0, x0f = 0x0F, zero = 0x00;
  ASSERT_EQ(ota_prog(0xE2000, &f0, 1), 0);
  EXPECT_EQ(ota_prog(0xE2000, &x0f, 1), -1);
  EXPECT_EQ(ota_prog(0xE2000, &zero, 1), 0);
  EXPECT_EQ(*stage_at(0xE2000), 0x00);
  EXPECT_EQ(writes, 2u);
  EXPECT_EQ(ota_prog(0x01000, &zero, 1), -1);       // boot region
  EXPECT_EQ(ota_prog(0xE4FFF, &zero, 2), -1);       // runs past the stage
  uint8_t b = 0;
  EXPECT_EQ(ota_fread(0xE5000, &b, 0), 0);          // the end, empty
  EXPECT_EQ(ota_fread(0xE4FFF, &b, 2), -1);
  EXPECT_EQ(ota_fread(0x3FFF, &b, 1), 0);
  EXPECT_EQ(ota_fread(0x3FFF, &b, 2), -1);

  readback_corrupt = 1;
  *stage_at(0xE0020) = 0x55;
  ASSERT_EQ(ota_prog(0xE3000, &zero, 1), 0);  // the third successful program
  EXPECT_EQ(ota_fread(0xE0020, &b, 1), 0);
  EXPECT_EQ(b, 0x45);
  EXPECT_EQ(ota_fread(0xE0020, &b, 1), 0);
  EXPECT_EQ(b, 0x45);
  EXPECT_EQ(*stage_at(0xE0020), 0x55);
  *stage_at(0xE2000) = 0x66;
  EXPECT_EQ(ota_fread(0xE2000, &b, 1), 0);
  EXPECT_EQ(b, 0x66);

  io_failure = 1;
  EXPECT_EQ(ota_erase(0xE0000), 0);
  EXPECT_EQ(ota_erase(0xE1000), 0);
  EXPECT_EQ(ota_erase(0xE2000), -1);
  EXPECT_EQ(*stage_at(0xE2000), 0x66);
  EXPECT_EQ(erases, 2u);
}

// A NOR tear leaves, bit by bit, a mix of what was there and what the
// program was writing, and, byte by byte, a mix of the old sector and an
// erased one; over many seeds both ends and the middle are met.
TEST(UpdateRunPlatform, NorTearsLeaveSubsetsAndAWornSectorFailsEveryTime) {
  static std::vector<uint8_t> plain = rig_plain();
  uint8_t data[64];
  for (uint32_t i = 0; i < sizeof data; ++i) data[i] = static_cast<uint8_t>(i * 37 + 1);
  bool none = false, all = false, some = false;
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    rig_power_up(plain);
    ota_emu_cut_at = 1;
    ota_emu_cut_kind = ota_cut::nor;
    ota_emu_tear_seed = seed;
    ASSERT_EQ(ota_prog(0xE2000, data, sizeof data), -1);
    uint32_t cleared = 0, wanted = 0;
    for (uint32_t i = 0; i < sizeof data; ++i) {
      const uint8_t old = 0xFF, got = *stage_at(0xE2000 + i), target = data[i];
      ASSERT_EQ(got & target, target) << "seed " << seed << " byte " << i << ": a bit cleared that was not cleared";
      ASSERT_EQ(got | old, old) << "seed " << seed << " byte " << i << ": a bit set";
      cleared += static_cast<uint32_t>(__builtin_popcount(old & ~got));
      wanted += static_cast<uint32_t>(__builtin_popcount(old & ~target));
    }
    none = none || cleared == 0;
    all = all || cleared == wanted;
    some = some || (cleared > 0 && cleared < wanted);
    EXPECT_EQ(writes, 0u);
    ota_emu_power_on();
    for (uint32_t i = 0; i < J6_STAGE_SECTOR_BYTES; ++i) *stage_at(0xE3000 + i) = static_cast<uint8_t>(i);
    ota_emu_cut_at = ota_emu_flash_ops + 1;
    ota_emu_cut_kind = ota_cut::nor;
    ASSERT_EQ(ota_erase(0xE3000), -1);
    for (uint32_t i = 0; i < J6_STAGE_SECTOR_BYTES; ++i) {
      ASSERT_TRUE(*stage_at(0xE3000 + i) == 0xFF || *stage_at(0xE3000 + i) == static_cast<uint8_t>(i)) << "seed " << seed;
    }
  }
  EXPECT_TRUE(none && all && some) << "tears met: none " << none << ", all " << all << ", some " << some;

  rig_power_up(plain);
  ota_emu_strict = 0;
  ota_emu_worn_sector = 0xE1000;
  ota_emu_worn = ota_wear::program;
  const uint8_t zero[2] = {0, 0};
  EXPECT_EQ(ota_prog(0xE0FFF, zero, 2), -1);  // touches the worn sector by one byte
  EXPECT_EQ(*stage_at(0xE0FFF), 0xFF);
  EXPECT_EQ(ota_prog(0xE1800, zero, 1), -1);
  EXPECT_EQ(ota_prog(0xE0FFE, zero, 2), 0);
  EXPECT_EQ(ota_erase(0xE1000), 0);  // worn for programming only
  ota_emu_worn = ota_wear::erase;
  *stage_at(0xE1000) = 0;
  EXPECT_EQ(ota_erase(0xE1000), -1);
  EXPECT_EQ(ota_erase(0xE1000), -1);
  EXPECT_EQ(*stage_at(0xE1000), 0);
  EXPECT_EQ(ota_emu_worn_hits, 4u);
  EXPECT_EQ(ota_emu_flash_ops, 6u);  // every attempt counts, so that a cut can fall on it
}

TEST(UpdateRunPlatform, HostAnswersTheLastByteButNotTheOneAfter) {
  std::vector<uint8_t> c(4096, 0xA5);
  rig_power_up(c);
  uint8_t b = 0;
  EXPECT_EQ(ota_read(4095, &b, 1), 0);
  EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(ms, 1u);
  EXPECT_EQ(ota_read(4096, &b, 1), -1);
  EXPECT_EQ(ms, 1u + 15000u);
  EXPECT_EQ(reads, 1u + 3u);
}

TEST(UpdateRunPlatform, GoAheadIsCountedAndAnsweredByTheSwitch) {
  std::vector<uint8_t> c(4096, 0);
  rig_power_up(c);
  uint8_t answer[8] = {};
  ASSERT_EQ(ota_read(J6_OTA_GO_AHEAD_ADDRESS, answer, 8), 0);
  EXPECT_EQ(std::memcmp(answer, "success", 8), 0);
  deny_success = 1;
  ASSERT_EQ(ota_read(J6_OTA_GO_AHEAD_ADDRESS, answer, 8), 0);
  EXPECT_EQ(std::memcmp(answer, "notready", 8), 0);
  EXPECT_EQ(special_requests, 2u);
}

TEST(UpdateRunPlatformDeathTest, HostEndsTheProgramOnARequestOver512Bytes) {
  std::vector<uint8_t> c(4096, 0);
  rig_power_up(c);
  uint8_t request[8] = {0, 0, 0, 0, 0, 0x01, 0x02, 0};  // offset 0, length 513
  EXPECT_EXIT(ota_send_msg(J6_OTA_MSG_READ, request, sizeof request), testing::ExitedWithCode(3), "bad request 513\n");
}
