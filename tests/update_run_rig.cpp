#include "update_run_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "ota_update.h"
#include "trusted_loader.h"

namespace {

const std::string& loader_path() {
  static const std::string path = [] {
    // One file per process: ctest runs the tests of this binary side by side.
    const std::string p = "update_run_builtin_loader." + std::to_string(getpid()) + ".bin";
    FILE* f = std::fopen(p.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f != nullptr) {
      std::fwrite(j6_trusted_loader, 1, sizeof j6_trusted_loader, f);
      std::fclose(f);
    }
    return p;
  }();
  return path;
}

uint8_t boot_byte(uint32_t i) { return static_cast<uint8_t>(i * 7 + 3); }

void clear_observations() {
  commits = 0;
  std::memset(committed, 0, sizeof committed);
  ota_touched = 0;
  j6_staged_foreign_loader = 0;
}

}  // namespace

std::vector<uint8_t> rig_pack(const std::vector<std::string>& args, ota_pack_result* layout) {
  std::vector<std::string> a;
  for (const auto& s : args) a.push_back(s == "@L" ? loader_path() : s);
  a.insert(a.end(), {"-o", "unused"});
  ota_pack_options o;
  std::string error;
  ota_pack_result r;
  EXPECT_TRUE(ota_pack_parse(a, &o, &error)) << error;
  EXPECT_TRUE(ota_pack(o, &r, &error)) << error;
  if (layout != nullptr) *layout = r;
  return r.container;
}

const std::vector<uint8_t>& rig_plain() {
  static const std::vector<uint8_t> c = rig_pack({"--loader-body", "@L"});
  return c;
}

const std::vector<uint8_t>& rig_incoming() {
  static const std::vector<uint8_t> c = rig_pack({});
  return c;
}

void rig_power_up(std::vector<uint8_t>& container) {
  package = container.data();
  package_len = static_cast<uint32_t>(container.size());
  ota_emu_reset();
  ota_emu_strict = 1;
  for (uint32_t i = 0; i < J6_BOOT_BYTES; ++i) protected_boot[i] = boot_byte(i);
  clear_observations();
}

void rig_reboot() {
  const uint32_t violations = ota_emu_violations;
  std::vector<uint8_t> kept(stage, stage + J6_STAGE_BYTES);
  ota_emu_reset();
  std::memcpy(stage, kept.data(), kept.size());
  ota_emu_strict = 1;
  ota_emu_violations = violations;
  clear_observations();
}

bool rig_boot_intact() {
  for (uint32_t i = 0; i < J6_BOOT_BYTES; ++i) {
    if (protected_boot[i] != boot_byte(i)) return false;
  }
  return true;
}

void rig_stage(rig_stage_kind kind) {
  ASSERT_TRUE(rig_write_stage(kind)) << rig_stage_name(kind);
  ms = 0;
  reads = 0;
}
