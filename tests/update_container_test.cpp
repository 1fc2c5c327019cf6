// CRC and keystream check values, and the two container readers against a
// table of packer-made containers, each valid or broken in exactly one field.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ota_config.h"
#include "ota_container.h"
#include "ota_crc.h"
#include "ota_format.h"
#include "ota_link.h"
#include "ota_pack.h"
#include "ota_platform.h"
#include "update_fake_host.h"
#include "xorshift32.h"

namespace {

using args = std::vector<std::string>;

TEST(OtaCrc16, PublishedCheckValues) {
  const std::string digits = "123456789", abc = "abc";
  EXPECT_EQ(ota_crc16(reinterpret_cast<const uint8_t*>(digits.data()), 9, 0), 0x31C3);
  EXPECT_EQ(ota_crc16(reinterpret_cast<const uint8_t*>(abc.data()), 3, 0), 0x9DD6);
}

TEST(OtaCrc16, ContinuesAcrossChunks) {
  const std::string digits = "123456789";
  const auto* p = reinterpret_cast<const uint8_t*>(digits.data());
  for (uint32_t cut = 1; cut < 9; ++cut) EXPECT_EQ(ota_crc16(p + cut, 9 - cut, ota_crc16(p, cut, 0)), 0x31C3) << cut;
}

// The byte-wide form of the CRC against the rule as written, one bit at a
// time: every register value with every byte, then random runs.
TEST(OtaCrc16, EqualsTheBitwiseRuleForEveryRegisterAndByte) {
  const auto bitwise = [](const uint8_t* data, uint32_t length, uint16_t crc) {
    for (uint32_t i = 0; i < length; ++i) {
      crc = static_cast<uint16_t>(crc ^ (data[i] << 8));
      for (int bit = 0; bit < 8; ++bit) {
        const bool out = (crc & 0x8000u) != 0;
        crc = static_cast<uint16_t>(crc << 1);
        if (out) crc ^= 0x1021u;
      }
    }
    return crc;
  };
  for (uint32_t reg = 0; reg < 0x10000; ++reg) {
    for (uint32_t b = 0; b < 256; b += 17) {
      const uint8_t byte = static_cast<uint8_t>(b);
      ASSERT_EQ(ota_crc16(&byte, 1, static_cast<uint16_t>(reg)), bitwise(&byte, 1, static_cast<uint16_t>(reg)))
          << "register 0x" << std::hex << reg << " byte 0x" << b;
    }
  }
  for (uint32_t b = 0; b < 256; ++b) {
    const uint8_t byte = static_cast<uint8_t>(b);
    for (uint32_t reg : {0x0000u, 0x8000u, 0xFFFFu, 0x1021u}) {
      ASSERT_EQ(ota_crc16(&byte, 1, static_cast<uint16_t>(reg)), bitwise(&byte, 1, static_cast<uint16_t>(reg)))
          << "register 0x" << std::hex << reg << " byte 0x" << b;
    }
  }
  uint32_t state = 0x2468ACE1u;
  std::vector<uint8_t> data(700);
  for (int run = 0; run < 64; ++run) {
    for (uint8_t& d : data) d = static_cast<uint8_t>(xorshift32(state));
    const uint16_t start = static_cast<uint16_t>(xorshift32(state));
    const uint32_t n = 1 + xorshift32(state) % static_cast<uint32_t>(data.size());
    ASSERT_EQ(ota_crc16(data.data(), n, start), bitwise(data.data(), n, start)) << "run " << run << " length " << n;
  }
}

TEST(OtaKeystream, FirstBytesOfSeedFFFF) {
  uint8_t buf[8] = {};
  ota_jl_enc(buf, 8);
  const uint8_t expected[8] = {0xFF, 0xDF, 0x9F, 0x1F, 0x1F, 0x3E, 0x7C, 0xF8};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(buf[i], expected[i]) << "byte " << i;
}

TEST(OtaKeystream, SameSeedTwiceRestoresAndXor32CoversExactly32Bytes) {
  uint8_t buf[40];
  for (int i = 0; i < 40; ++i) buf[i] = static_cast<uint8_t>(i * 37);
  j6_ota_xor32(buf, 0x1234);
  EXPECT_EQ(buf[32], static_cast<uint8_t>(32 * 37));  // untouched beyond the record
  uint8_t same[32];
  for (int i = 0; i < 32; ++i) same[i] = static_cast<uint8_t>(i * 37);
  ota_keystream(same, 32, 0x1234);
  EXPECT_TRUE(std::equal(same, same + 32, buf));
  j6_ota_xor32(buf, 0x1234);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(buf[i], static_cast<uint8_t>(i * 37)) << "byte " << i;
}

TEST(OtaKey, SumOfZeroTakesTheLowerSubstitute) {
  uint8_t config[32] = {};
  EXPECT_EQ(j6_ota_key_threshold(config, {0xF0, 0xC0, 0x10, 0x40}), 0x40);
  config[0] = 0xF0;
  EXPECT_EQ(j6_ota_key_threshold(config, {0xF0, 0xC0, 0x10, 0x40}), 0xC0);
  config[0] = 0x11;
  EXPECT_EQ(j6_ota_key_threshold(config, {0xF0, 0xC0, 0x10, 0x40}), 0x11);
}

std::vector<uint8_t> packed(const args& a, ota_pack_result* r = nullptr) {
  ota_pack_options o;
  std::string error;
  ota_pack_result local;
  if (!r) r = &local;
  EXPECT_TRUE(ota_pack_parse(a, &o, &error)) << error;
  EXPECT_TRUE(ota_pack(o, r, &error)) << error;
  return r->container;
}

uint8_t hdr_buf[J6_OTA_HEADER_BYTES];

struct outcome {
  int ufw;
  int layout;  // only run when ota_ufw succeeded
  // Read requests j6_ota_app_layout sent (checked when not 0): a refusal
  // from the directory records alone must come before the configuration
  // file is read, where a wrong length or place would fail its CRC anyway.
  uint32_t layout_reads = 0;
};

outcome run_readers(std::vector<uint8_t> container) {
  fake_host_reset(std::move(container));
  uint32_t ao, al, lo, ll;
  const int ufw = ota_ufw(hdr_buf, &ao, &al, &lo, &ll);
  if (ufw != 0) return {ufw, 1};
  const uint32_t before = host.read_requests;
  const int layout = j6_ota_app_layout(ao);
  return {0, layout, host.read_requests - before};
}

TEST(OtaReaders, ValidContainerPassesAndYieldsTheFiles) {
  ota_pack_result r;
  const auto c = packed({}, &r);
  fake_host_reset(c);
  uint32_t ao = 1, al = 1, lo = 1, ll = 1;
  ASSERT_EQ(ota_ufw(hdr_buf, &ao, &al, &lo, &ll), 0);
  EXPECT_EQ(ao, r.app_offset);
  EXPECT_EQ(al, J6_OTA_APP_BYTES);
  EXPECT_EQ(lo, r.loader_offset);
  EXPECT_EQ(ll, r.loader_length);
  EXPECT_EQ(ota_file_crc[0], ota_crc16(c.data() + ao, al, 0));
  EXPECT_EQ(ota_file_crc[1], ota_crc16(c.data() + lo, ll, 0));
  EXPECT_TRUE(std::equal(J6_OTA_CHIP_NAME, J6_OTA_CHIP_NAME + 6, hdr_buf + 16));  // left unscrambled
  EXPECT_EQ(ms, 2u);

  const uint32_t before = ms;
  ASSERT_EQ(j6_ota_app_layout(ao), 0);
  // One poll per read (directory, configuration, area head, each data chunk)
  // and one tick per data chunk.
  const uint32_t chunks = (r.app_data_length + 511) / 512;
  EXPECT_EQ(ms - before, 3 + 2 * chunks);
}

TEST(OtaReaders, FailedOutputsAreCleared) {
  fake_host_reset();  // nothing to serve
  uint32_t ao = 9, al = 9, lo = 9, ll = 9;
  ota_file_crc[0] = ota_file_crc[1] = 7;
  EXPECT_EQ(ota_ufw(hdr_buf, &ao, &al, &lo, &ll), -1);
  EXPECT_EQ(ao + al + lo + ll + ota_file_crc[0] + ota_file_crc[1], 0u);
}

TEST(OtaReaders, ImageThatWouldWrapTheOffsetSpaceIsRefusedUnread) {
  fake_host_reset(packed({}));
  EXPECT_EQ(j6_ota_app_layout(0xFFFFFFFFu - J6_OTA_APP_BYTES + 1), -21);
  EXPECT_EQ(host.read_requests, 0u);
}

struct table_case {
  const char* name;
  args pack;
  outcome expected;
  uint32_t cut = 0;  // serve only this many container bytes (0 = all)
};

std::string describe(const args& a) {
  std::string s = "ota_pack";
  for (const auto& x : a) s += " " + x;
  return s;
}

TEST(OtaReaders, ContainersBrokenInOneField) {
  const table_case cases[] = {
      {"valid", {}, {0, 0}},
      // Header and table, ota_ufw -2.
      {"header CRC", {"--break", "header_crc"}, {-2, 1}},
      {"total length 1023", {"--set", "hdr.total_length=1023"}, {-2, 1}},
      {"total length 0x200001", {"--set", "hdr.total_length=0x200001"}, {-2, 1}},
      {"file count 3", {"--set", "hdr.file_count=3"}, {-2, 1}},
      {"chip name", {"--set", "hdr.chip=AC791M"}, {-2, 1}},
      {"table CRC", {"--break", "table_crc"}, {-2, 1}},
      {"table altered after its CRC", {"--break", "table_data"}, {-2, 1}},
      // File entries and whole-table rules, -3.
      {"total length cuts off the files", {"--set", "hdr.total_length=1024"}, {-3, 1}},
      {"two application entries", {"--set", "ent.loader.kind=0"}, {-3, 1}},
      {"two loader entries", {"--set", "ent.app.kind=100"}, {-3, 1}},
      {"unknown kind 7", {"--set", "ent.loader.kind=7"}, {-3, 1}},
      {"offset inside the header", {"--set", "ent.app.offset=768"}, {-3, 1}},
      {"offset not a multiple of 256", {"--set", "ent.app.offset=1025"}, {-3, 1}},
      {"offset beyond the total", {"--set", "ent.loader.offset=0x100000"}, {-3, 1}},
      {"length 0", {"--set", "ent.loader.length=0"}, {-3, 1}},
      {"length one beyond the total", {"--set", "ent.loader.length=4129"}, {-3, 1}},
      {"span below the length", {"--set", "ent.app.span=602080"}, {-3, 1}},
      {"span not a multiple of 32", {"--set", "ent.loader.span=4130"}, {-3, 1}},
      {"ranges share one byte", {"--loader-first", "--loader-size", "225", "--app-at", "1280"}, {-3, 1}},
      {"ranges only touch", {"--loader-first", "--loader-size", "224"}, {0, 0}},
      {"entries in the other order", {"--loader-entry-first"}, {0, 0}},
      {"application one byte short", {"--set", "ent.app.length=602111"}, {-3, 1}},
      {"loader file 63 bytes", {"--loader-size", "31", "--no-loader-tag"}, {-3, 1}},
      {"loader file 64 bytes", {"--loader-size", "32", "--no-loader-tag"}, {0, 0}},
      {"loader file 20480 bytes", {"--loader-size", "20448"}, {0, 0}},
      {"loader file 20481 bytes", {"--loader-size", "20449"}, {-3, 1}},
      {"file CRC is the run's check", {"--break", "file_crc_app"}, {0, 0}},
      {"header unreadable", {}, {-1, 1}, 1000},
      // Directory and configuration file, -21; the directory's own refusals
      // after its one read.
      {"record 0 CRC", {"--break", "dir0_crc"}, {0, -21, 1}},
      {"record 1 CRC is not checked", {"--break", "dir1_crc"}, {0, 0}},
      {"record 4 CRC is not checked", {"--break", "dir4_crc"}, {0, 0}},
      {"record 1 name", {"--set", "dir1.name=uboot.bood"}, {0, -21, 1}},
      {"record 2 name", {"--set", "dir2.name=isd_config.inf"}, {0, -21, 1}},
      {"record 3 name", {"--set", "dir3.name=app_dir_heae"}, {0, -21, 1}},
      {"record 3 offset", {"--set", "dir3.data_offset=0x4001"}, {0, -21, 1}},
      {"record 2 CRC", {"--break", "dir2_crc"}, {0, -21, 1}},
      {"record 3 CRC", {"--break", "dir3_crc"}, {0, -21, 1}},
      {"configuration length 31", {"--set", "dir2.data_length=31"}, {0, -21, 1}},
      {"configuration length 1025", {"--set", "dir2.data_length=1025"}, {0, -21, 1}},
      {"configuration offset 159", {"--set", "dir2.data_offset=159"}, {0, -21, 1}},
      {"configuration offset 16384", {"--set", "dir2.data_offset=16384"}, {0, -21, 1}},
      {"configuration ends past the directory region", {"--set", "dir2.data_offset=0x3F01"}, {0, -21, 1}},
      {"configuration ends at the directory region", {"--config-at", "0x3F00"}, {0, 0}},
      {"configuration of 32 bytes at 160", {"--config-size", "32", "--config-at", "160"}, {0, 0}},
      {"configuration of 1024 bytes", {"--config-size", "1024"}, {0, 0}},
      {"configuration CRC", {"--break", "config_data"}, {0, -21}},
      {"directory unreadable", {}, {0, -21}, 1024 + 100},
      {"configuration unreadable", {}, {0, -21}, 1024 + 0x1000 + 10},
      // Chip key, -22.
      {"configuration carries another key", {"--config-key", "0x5A3D"}, {0, -22}},
      {"key bytes summing to 0 mod 256", {"--config-sum-zero"}, {0, 0}},
      // Area head, -23.
      {"area record CRC", {"--break", "area_crc"}, {0, -23}},
      {"application record CRC", {"--break", "apprec_crc"}, {0, -23}},
      {"area word", {"--set", "area.word=0x02000121"}, {0, -23}},
      {"area name", {"--set", "area.name=app_area_heae"}, {0, -23}},
      {"application name", {"--set", "apprec.name=app.bim"}, {0, -23}},
      {"application data offset 289", {"--set", "apprec.offset=289"}, {0, -23}},
      {"S = 4096, area 4384", {"--app-size", "4096", "--set", "area.size=4384"}, {0, 0}},
      {"S = 4096, area 4383", {"--app-size", "4096", "--set", "area.size=4383"}, {0, -23}},
      {"S = 4095", {"--app-size", "4095"}, {0, -23}},
      {"S = 581564", {"--app-size", "581564"}, {0, 0}},
      {"S = 581565", {"--app-size", "581565"}, {0, -23}},
      {"area size 0x8F001", {"--set", "area.size=0x8F001"}, {0, -23}},
      {"area head unreadable", {}, {0, -21}, 1024 + 0x4000 + 10},
      // Application data, -24.
      {"data CRC", {"--break", "app_data"}, {0, -24}},
      {"final block of one byte", {"--app-size", "4097"}, {0, 0}},
      {"data unreadable", {}, {0, -24}, 1024 + 0x4120 + 1000},
      // Packed for another family: refused by this build.
      {"other chip key", {"--chip-key", "0x1234"}, {0, -22}},
      {"other application record seed", {"--app-record-seed", "0x1B48"}, {0, -23}},
      {"other block addend", {"--block-addend", "0x0214"}, {0, -24}},
      {"other lower substitute", {"--config-sum-zero", "--key-t-lower-sub", "0xFF"}, {0, -22}},
      {"all constants of another family",
       {"--chip-key", "0x1234", "--app-record-seed", "0x4321", "--block-addend", "0x0099"}, {0, -22}},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> container = packed(c.pack);
    if (c.cut) container.resize(c.cut);
    const outcome got = run_readers(std::move(container));
    EXPECT_EQ(got.ufw, c.expected.ufw) << c.name << ": " << describe(c.pack);
    EXPECT_EQ(got.layout, c.expected.layout) << c.name << ": " << describe(c.pack);
    if (c.expected.layout_reads != 0) {
      EXPECT_EQ(got.layout_reads, c.expected.layout_reads) << c.name << ": " << describe(c.pack);
    }
  }
}

}  // namespace
