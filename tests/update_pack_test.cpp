// The container packer's own promises: refusals that name the offending
// argument, the build's constants by default, deterministic output, and
// loader bodies taken verbatim or wrapped in a generated second record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ota_bytes.h"
#include "ota_config.h"
#include "ota_crc.h"
#include "ota_pack.h"
#include "scratch_dir.h"

namespace {

using args = std::vector<std::string>;

bool build(const args& a, ota_pack_result* r, std::string* error) {
  ota_pack_options o;
  return ota_pack_parse(a, &o, error) && ota_pack(o, r, error);
}

std::vector<uint8_t> loader_file(const ota_pack_result& r) {
  return {r.container.begin() + r.loader_offset, r.container.begin() + r.loader_offset + r.loader_length};
}

std::string temp_file(const std::string& name, const std::vector<uint8_t>& bytes) {
  static const scratch_dir scratch("j6-update-pack");
  EXPECT_FALSE(scratch.path.empty()) << "no scratch folder";
  const auto p = scratch.path / name;
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p.string();
}

TEST(OtaPack, RefusalsNameTheOffendingArgument) {
  const std::pair<args, std::string> cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"--chip-key", "0x10000"}, "--chip-key"},
      {{"--app-size", "12x"}, "--app-size"},
      {{"--set", "hdr.nope=1"}, "hdr.nope"},
      {{"--set", "hdr.file_count"}, "hdr.file_count"},
      {{"--set", "hdr.file_count=two"}, "hdr.file_count"},
      {{"--break", "everything"}, "everything"},
      {{"--loader-tag-at", "20"}, "loader tag"},
      {{"--app-payload", "/nonexistent/app.bin"}, "/nonexistent/app.bin"},
      {{"--pad-to", "1000"}, "--pad-to"},
      {{"--seed"}, "--seed"},
      {{"--seed", " 7"}, "--seed"},
      {{"--seed", "+7"}, "--seed"},
      {{"--seed", "0x"}, "--seed"},
      {{"--chip-key", "99999999999999999999999"}, "--chip-key"},
  };
  for (const auto& [a, named] : cases) {
    ota_pack_result r;
    std::string error;
    EXPECT_FALSE(build(a, &r, &error)) << named;
    EXPECT_NE(error.find(named), std::string::npos) << "message: " << error;
  }
}

TEST(OtaPack, DefaultsAreThisBuildsConstants) {
  const ota_pack_constants c = ota_pack_build_constants();
  EXPECT_EQ(c.chip_key, J6_OTA_CHIP_KEY);
  EXPECT_EQ(c.app_record_seed, J6_OTA_APP_RECORD_SEED);
  EXPECT_EQ(c.block_addend, J6_OTA_BLOCK_ADDEND);
  EXPECT_EQ(c.t_upper, J6_OTA_KEY_T_UPPER);
  EXPECT_EQ(c.t_upper_sub, J6_OTA_KEY_T_UPPER_SUB);
  EXPECT_EQ(c.t_lower, J6_OTA_KEY_T_LOWER);
  EXPECT_EQ(c.t_lower_sub, J6_OTA_KEY_T_LOWER_SUB);
}

TEST(OtaPack, SameOptionsSameBytes) {
  ota_pack_result a, b, c;
  std::string error;
  ASSERT_TRUE(build({"--seed", "7"}, &a, &error)) << error;
  ASSERT_TRUE(build({"--seed=7"}, &b, &error)) << error;
  ASSERT_TRUE(build({"--seed", "8"}, &c, &error)) << error;
  EXPECT_EQ(a.container, b.container);
  EXPECT_NE(a.container, c.container);
  // Numbers are decimal or 0x-hex: a leading zero is not octal.
  ota_pack_result d, e;
  ASSERT_TRUE(build({"--seed", "010"}, &d, &error)) << error;
  ASSERT_TRUE(build({"--seed", "0xA"}, &e, &error)) << error;
  EXPECT_EQ(d.container, e.container);
}

TEST(OtaPack, PadsToExactSizes) {
  for (uint32_t size : {2097152u, 2097153u}) {
    ota_pack_result r;
    std::string error;
    ASSERT_TRUE(build({"--pad-to", std::to_string(size)}, &r, &error)) << error;
    EXPECT_EQ(r.container.size(), size);
  }
}

TEST(OtaPack, VerbatimBodyGetsOnlyTheFirstRecord) {
  std::vector<uint8_t> body(6898);
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 31 + 5);
  ota_pack_result r;
  std::string error;
  ASSERT_TRUE(build({"--loader-body", temp_file("body", body)}, &r, &error)) << error;
  const auto f = loader_file(r);
  ASSERT_EQ(f.size(), 32 + body.size());
  EXPECT_TRUE(std::equal(body.begin(), body.end(), f.begin() + 32));
  EXPECT_EQ(ota_get16(f.data()), ota_crc16(f.data() + 2, 30, 0));
  EXPECT_EQ(ota_get16(f.data() + 2), ota_crc16(body.data(), static_cast<uint32_t>(body.size()), 0));
  EXPECT_EQ(ota_get32(f.data() + 4), 32u);
  EXPECT_EQ(ota_get32(f.data() + 8), body.size());
  EXPECT_EQ(std::string(f.begin() + 16, f.begin() + 31), "usb_hid_ota.bin");
}

TEST(OtaPack, PayloadGetsAGeneratedSecondRecord) {
  const std::vector<uint8_t> payload(500, 0x5A);
  ota_pack_result r;
  std::string error;
  ASSERT_TRUE(build({"--loader-payload", temp_file("payload", payload)}, &r, &error)) << error;
  const auto f = loader_file(r);
  ASSERT_EQ(f.size(), 64 + payload.size());
  EXPECT_EQ(ota_get16(f.data() + 32), ota_crc16(f.data() + 34, 30, 0));
  EXPECT_EQ(ota_get32(f.data() + 40), 0x01C0A800u);
  EXPECT_EQ(std::string(f.begin() + 48, f.begin() + 63), "usb_hid_ota.bin");
  EXPECT_TRUE(std::equal(payload.begin(), payload.end(), f.begin() + 64));
}

TEST(OtaPack, LoaderTagLandsAtTheBodyOffsetAsked) {
  for (uint32_t at : {496u, 497u}) {
    ota_pack_result r;
    std::string error;
    ASSERT_TRUE(build({"--loader-tag-at", std::to_string(at)}, &r, &error)) << error;
    const auto f = loader_file(r);
    EXPECT_EQ(std::string(f.begin() + 32 + at, f.begin() + 32 + at + 16), "QUINTAR-LOADER-1") << at;
  }
}

}  // namespace
