// The claim's rule, as ota_claim.h states it in byte patterns: a model of
// that statement written again here, judged against the claim over every
// class of the stage generator and over byte-level changes at each slot's
// edges; the smallest stages that decide on the known loader's CRC, a tag's
// last byte and the blank check's slot boundaries; and the ownership of
// stages under a foreign tag.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ota_claim.h"
#include "ota_crc.h"
#include "ota_known_release.h"
#include "ota_update.h"
#include "trusted_loader.h"
#include "update_run_rig.h"
#include "update_run_stage.h"
#include "update_stage_gen.h"
#include "xorshift32.h"

namespace {

constexpr uint32_t record_sector = 0xE4000;
constexpr uint32_t commit_at = 0xE4F00, commit_end = 0xE4F70, owner_at = 0xE4F80, owner_end = 0xE4F90;
const char* const tags[3] = {"J6-OTA-STAGE-V4", "KEST-OTA-STAGE-1", "TORVEX-OTA-STAGE"};  // the first ends in 0

// ---- the model: ota_claim.h's patterns, read literally ------------------------

uint32_t le(const uint8_t* p, uint32_t n) {
  uint32_t v = 0;
  for (uint32_t i = n; i > 0; --i) v = v << 8 | p[i - 1];
  return v;
}

bool model_tag_whole(const uint8_t* t) {
  for (const char* tag : tags) {
    if (std::memcmp(t, tag, 16) == 0) return true;
  }
  return false;
}

bool model_tag_remnant(const uint8_t* t) {
  for (const char* tag : tags) {
    bool within = true;
    for (uint32_t i = 0; i < 16; ++i) within = within && (~t[i] & static_cast<uint8_t>(tag[i])) == 0;
    if (within) return true;
  }
  return false;
}

// A family record's bytes 2..111 where they are fixed: the marks, the
// prefix "ota-TZ-2_", zero, the address 0x000E0000, zero.
std::vector<int> family_bytes() {
  std::vector<int> f(112, 0);
  const uint8_t marks[6] = {0x0D, 0x5A, 0x01, 0x5A, 0x41, 0x54};
  for (int i = 0; i < 6; ++i) f[2 + i] = marks[i];
  for (int i = 0; i < 9; ++i) f[8 + i] = "ota-TZ-2_"[i];
  for (int i = 17; i < 35; ++i) f[i] = -1;  // identity past the prefix: free
  f[74] = 0x0E;
  return f;
}

bool model_commit_ours(const uint8_t* c, bool zero_allowed) {
  const bool crc = le(c, 2) == ota_crc16(c + 2, 78, 0);
  const bool marks = le(c + 2, 2) == 0x5A0D && le(c + 4, 2) == 0x5A01 && le(c + 6, 2) == 0x5441;
  const bool family = std::memcmp(c + 8, "ota-TZ-2_", 9) == 0 && le(c + 72, 4) == 0xE0000;
  if (crc && marks) return family;
  static const std::vector<int> f = family_bytes();
  for (uint32_t i = 2; i < 112; ++i) {
    if (f[i] >= 0 && !(zero_allowed && c[i] == 0) && (c[i] & f[i]) != f[i]) return false;
  }
  return true;
}

bool model_loader_recognised(const uint8_t* s, uint32_t length) {
  const uint8_t* body = s + 32;
  const uint32_t n = length - 32;
  if (length == 6930 && std::memcmp(body, j6_trusted_loader, 6898) == 0) return true;
  if (n == J6_OTA_KNOWN_LOADER_LENGTH && ota_crc16(body, n, 0) == J6_OTA_KNOWN_LOADER_CRC) return true;
  const uint32_t window = n < 512 ? n : 512;
  for (uint32_t p = 0; p + 16 <= window; ++p) {
    if (std::memcmp(body + p, "QUINTAR-LOADER-1", 16) == 0) return true;
  }
  return false;
}

// What the claim should do with the stage image `s` (20480 bytes).
bool model_takes(const uint8_t* s) {
  const uint8_t* t = s + (owner_at - J6_STAGE_BASE);
  const uint8_t* c = s + (commit_at - J6_STAGE_BASE);
  if (model_tag_whole(t)) return true;
  const uint32_t length = le(s + 8, 4);
  const bool header = le(s, 2) == ota_crc16(s + 2, 30, 0) && le(s + 4, 4) == 0xE0000 &&
                      std::memcmp(s + 16, "LOADER.BIN", 10) == 0 && length >= 160 && length <= 20224;
  if (header && model_commit_ours(c, false) && model_loader_recognised(s, length)) return true;
  for (uint32_t a = J6_STAGE_BASE; a < record_sector; ++a) {
    if (s[a - J6_STAGE_BASE] != 0xFF) return false;
  }
  for (uint32_t a = record_sector; a < J6_STAGE_END; ++a) {
    const uint8_t b = s[a - J6_STAGE_BASE];
    const bool in_slot = (a >= commit_at && a < commit_end) || (a >= owner_at && a < owner_end);
    if (!in_slot && b != 0x00 && b != 0xFF) return false;
  }
  return model_tag_remnant(t) && model_commit_ours(c, true);
}

// ---- running the claim -------------------------------------------------------

std::vector<uint8_t>& plain() {
  static std::vector<uint8_t> c = rig_plain();
  return c;
}

// Claims the stage as it stands; true when taken.  The stage is not changed.
bool claim_takes() {
  ota_claim_ground ground{};
  return ota_claim_stage(&ground) == 0;
}

// Powers up with the plain container served and the stage written by `write`.
void prepare(const std::function<void()>& write) {
  rig_power_up(plain());
  write();
  rig_reboot();
}

void expect_claim_as_model(const std::string& what) {
  const bool want = model_takes(stage);
  EXPECT_EQ(claim_takes(), want) << what << (want ? ": the model takes it" : ": the model refuses it");
}

void put_tag(const uint8_t* tag) { std::memcpy(stage_at(owner_at), tag, J6_OWNER_BYTES); }

// The known release's loader without the loader tag: a body of its length
// whose last two bytes are chosen so that its CRC is the release's, so that
// only that CRC can recognise it.
std::vector<uint8_t> untagged_known_loader() {
  std::vector<uint8_t> body(J6_OTA_KNOWN_LOADER_LENGTH);
  uint32_t x = 0x1234567;
  for (uint8_t& b : body) b = static_cast<uint8_t>(xorshift32(x) >> 9) & 0x7F;  // never the tag's first byte twice
  const uint16_t head = ota_crc16(body.data(), J6_OTA_KNOWN_LOADER_LENGTH - 2, 0);
  for (uint32_t v = 0; v < 0x10000; ++v) {
    const uint8_t tail[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    if (ota_crc16(tail, 2, head) == J6_OTA_KNOWN_LOADER_CRC) {
      body[J6_OTA_KNOWN_LOADER_LENGTH - 2] = tail[0];
      body[J6_OTA_KNOWN_LOADER_LENGTH - 1] = tail[1];
      return body;
    }
  }
  ADD_FAILURE() << "no two bytes give the known loader's CRC";
  return body;
}

void raise_lowest_clear_bit(uint8_t* b) {
  for (uint32_t bit = 0; bit < 8; ++bit) {
    if ((*b >> bit & 1u) == 0) {
      *b = static_cast<uint8_t>(*b | 1u << bit);
      return;
    }
  }
}

}  // namespace

// Every class combination of the generator, with three seeds each: the
// claim takes what the statement of its rule takes, and nothing else.
TEST(UpdateClaimRule, TakesEveryGeneratedStageItsStatedPatternsTakeAndNoOther) {
  uint32_t taken = 0;
  for (uint32_t i = 0; i < J6_GEN_CLASSES; ++i) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      const gen_stage g = gen_stage_at(i, i * 3 + seed);
      prepare([&] { gen_write_stage(g); });
      expect_claim_as_model(gen_stage_name(g) + " (" + gen_stage_describe(g) + ")");
      taken += model_takes(stage) ? 1 : 0;
    }
  }
  // Each ground is met: the family's tags alone are 3 of the 8 tag classes.
  EXPECT_GT(taken, 3u * J6_GEN_CLASSES * 3 / 8);
  EXPECT_LT(taken, 3u * J6_GEN_CLASSES);
}

// Byte by byte at the edges of every slot of a blank stage and of a family
// stage under a foreign tag: each value of interest, judged by the model.
TEST(UpdateClaimRule, TakesEachPatternAtEverySlotEdgeAndNoOther) {
  const uint32_t edges[] = {0xE0000, 0xE0001, 0xE001F, 0xE0020, 0xE0FFF, 0xE3FFF, record_sector, 0xE4EFF,
                            commit_at,  commit_at + 1, commit_at + 2, commit_at + 7, commit_at + 8, commit_at + 16,
                            commit_at + 17, commit_at + 34, commit_at + 35, commit_at + 74, commit_at + 79,
                            commit_at + 80, commit_at + 111, commit_end, 0xE4F7F, owner_at, owner_at + 1,
                            owner_end - 1, owner_end, 0xE4FFF};
  const uint8_t values[] = {0x00, 0x01, 0x0C, 0x0F, 0x32, 0x33, 0x41, 0x7F, 0xFE, 0xFF};
  const std::function<void()> bases[] = {
      [] {},                                             // blank
      [] { put_tag(kest_ota_old_owner); *stage_at(owner_at) = 0xFF; },  // part of the previous tag
      [] {                                               // the built-in loader under a foreign tag
        gen_write_stage({GEN_TAG_FOREIGN, GEN_HEADER_VALID, GEN_BODY_BUILTIN, GEN_COMMIT_OWN, 1});
      },
      [] {                                               // a tagged loader, its record withdrawn
        gen_write_stage({GEN_TAG_FOREIGN, GEN_HEADER_VALID, GEN_BODY_TAGGED_9000, GEN_COMMIT_OWN, 1});
        stage_at(commit_at)[0] = stage_at(commit_at)[1] = 0;
      },
      [] {                                               // blank but for a withdrawn record
        std::memset(stage_at(commit_at), 0, J6_COMMIT_BYTES);
      },
  };
  uint32_t cases = 0, taken = 0;
  for (uint32_t b = 0; b < std::size(bases); ++b) {
    for (const uint32_t a : edges) {
      for (const uint8_t v : values) {
        prepare([&] {
          bases[b]();
          *stage_at(a) = v;
        });
        char what[64];
        std::snprintf(what, sizeof what, "base %u, 0x%02X at 0x%05X", b, v, a);
        expect_claim_as_model(what);
        ++cases;
        taken += model_takes(stage) ? 1 : 0;
      }
    }
  }
  EXPECT_GT(taken, cases / 4);
  EXPECT_LT(taken, cases * 3 / 4);
}

// The known release's loader without the loader tag is recognised by its
// CRC alone: taken under a foreign tag with a valid commit record, and not
// once one byte differs.
TEST(UpdateClaimRule, AnUntaggedKnownLoaderIsRecognisedByItsCrcAlone) {
  const std::vector<uint8_t> body = untagged_known_loader();
  for (const bool changed : {false, true}) {
    prepare([&] {
      std::memcpy(stage_at(J6_STAGE_BODY_AT), body.data(), body.size());
      if (changed) *stage_at(J6_STAGE_BODY_AT + 100) ^= 0x01;
      j6_stage_header_build(stage_at(J6_STAGE_HEADER_AT), J6_STAGE_HEADER_BYTES + J6_OTA_KNOWN_LOADER_LENGTH);
      j6_commit_record_build(stage_at(J6_COMMIT_AT), J6_IDENTITY_OWN);
      put_tag(reinterpret_cast<const uint8_t*>("FOREIGN-OTA-STAG"));
    });
    EXPECT_EQ(claim_takes(), !changed) << (changed ? "a byte changed" : "the untagged known loader");
    expect_claim_as_model(changed ? "a byte changed" : "the untagged known loader");
  }
}

// A tag slot that differs from a family tag in its last byte only: over a
// stage that only the tag could make ours it is refused, and over a blank
// one it is a remnant only when that byte keeps the tag's bits.
TEST(UpdateClaimRule, ATagsLastByteDecides) {
  struct row {
    const uint8_t* tag;
    uint8_t last;
    bool stray;  // a stray byte in the loader area: only a whole tag takes it
    bool taken;
  };
  const row rows[] = {
      {kest_ota_owner, 0x00, true, true},      {kest_ota_owner, 0x01, true, false},
      {kest_ota_old_owner, '1', true, true},   {kest_ota_old_owner, '0', true, false},
      {j6_legacy_torvex_owner, 'E', true, true}, {j6_legacy_torvex_owner, 'D', true, false},
      {j6_legacy_torvex_owner, 0xFF, false, true}, {j6_legacy_torvex_owner, 'D', false, false},
      {kest_ota_old_owner, 0x30, false, false}, {kest_ota_owner, 0x01, false, true},
  };
  for (const row& r : rows) {
    prepare([&] {
      put_tag(r.tag);
      *stage_at(owner_end - 1) = r.last;
      if (r.stray) *stage_at(0xE2345) = 0x7F;
    });
    char what[96];
    std::snprintf(what, sizeof what, "%.15s ending 0x%02X over %s", reinterpret_cast<const char*>(r.tag), r.last,
                  r.stray ? "a stray byte" : "a blank stage");
    EXPECT_EQ(claim_takes(), r.taken) << what;
  }
}

// One stray byte right after, or right before, the tag slot or the commit
// slot of a blank stage is judged as a byte of the record sector (0x00 and
// 0xFF only), not by the rule of the slot next to it.
TEST(UpdateClaimRule, TheBlankChecksSlotsEndWhereTheSlotsEnd) {
  struct row {
    uint32_t address;
    uint8_t value;
    bool taken;
  };
  const row rows[] = {
      {owner_end, 0x7F, false},     {owner_end, 0x00, true},      {owner_end - 1, 0x7F, true},
      {owner_at - 1, 0x7F, false},  {owner_at, 0x4A, true},       {commit_end, 0x7F, false},
      {commit_end - 1, 0x7F, true}, {commit_at - 1, 0x7F, false}, {commit_at, 0x7F, true},
      {0xE3FFF, 0x00, false},       {record_sector, 0x00, true},  {record_sector, 0x7F, false},
  };
  for (const row& r : rows) {
    prepare([&] { *stage_at(r.address) = r.value; });
    char what[48];
    std::snprintf(what, sizeof what, "0x%02X at 0x%05X", r.value, r.address);
    EXPECT_EQ(claim_takes(), r.taken) << what;
    expect_claim_as_model(what);
  }
}

// Under a foreign tag, our header and built-in loader: a whole record of
// another identity, or bits no record of ours clears, leave the stage to its
// owner; bits only raised over one of ours are torn remains, and taken.
TEST(UpdateClaimRule, AStageUnderAForeignTagWithAnotherOwnersRecordIsRefusedUntouched) {
  struct row {
    const char* name;
    std::function<void(uint8_t*)> commit;
    int rc;
  };
  const row rows[] = {
      {"ota-TZ-3_001, CRC valid", [](uint8_t* c) { j6_commit_record_build(c, "ota-TZ-3_001"); },
       J6_OTA_STAGE_NOT_OURS},
      {"xyz-AB-9_001, CRC valid", [](uint8_t* c) { j6_commit_record_build(c, "xyz-AB-9_001"); },
       J6_OTA_STAGE_NOT_OURS},
      {"ours with byte 2 = 0x0C", [](uint8_t* c) { j6_commit_record_build(c, J6_IDENTITY_FOREIGN); c[2] = 0x0C; },
       J6_OTA_STAGE_NOT_OURS},
      {"ours with byte 2 = 0x0F", [](uint8_t* c) { j6_commit_record_build(c, J6_IDENTITY_FOREIGN); c[2] = 0x0F; }, 0},
      {"ours with a bit of the CRC raised",
       [](uint8_t* c) {
         j6_commit_record_build(c, J6_IDENTITY_OWN);
         raise_lowest_clear_bit(c[0] != 0xFF ? &c[0] : &c[1]);
       },
       0},
      {"ours with its CRC programmed to zero, as a withdrawal leaves it",
       [](uint8_t* c) { j6_commit_record_build(c, J6_IDENTITY_OWN); c[0] = c[1] = 0; }, 0},
      {"ours with a mark programmed to zero, which only a settling under our tag does",
       [](uint8_t* c) { j6_commit_record_build(c, J6_IDENTITY_OWN); c[2] = 0; }, J6_OTA_STAGE_NOT_OURS},
      {"programmed to zero whole", [](uint8_t* c) { std::memset(c, 0, J6_COMMIT_BYTES); }, J6_OTA_STAGE_NOT_OURS},
      {"ours, whole", [](uint8_t* c) { j6_commit_record_build(c, J6_IDENTITY_OWN); }, 0},
      {"erased", [](uint8_t*) {}, 0},
  };
  for (const row& r : rows) {
    rig_power_up(plain());
    j6_stage_header_build(stage_at(J6_STAGE_HEADER_AT), J6_STAGE_HEADER_BYTES + J6_TRUSTED_LOADER_BYTES);
    std::memcpy(stage_at(J6_STAGE_BODY_AT), j6_trusted_loader, J6_TRUSTED_LOADER_BYTES);
    r.commit(stage_at(J6_COMMIT_AT));
    put_tag(reinterpret_cast<const uint8_t*>("FOREIGN-OTA-STAG"));
    rig_reboot();
    const std::vector<uint8_t> before(stage, stage + J6_STAGE_BYTES);
    EXPECT_EQ(j6_ota_update(), r.rc) << r.name;
    if (r.rc != 0) {
      EXPECT_EQ(erases + writes + special_requests, 0u) << r.name;
      EXPECT_EQ(std::memcmp(stage, before.data(), J6_STAGE_BYTES), 0) << r.name << ": changed";
    } else {
      EXPECT_EQ(commits, 1u) << r.name;
    }
  }
}
