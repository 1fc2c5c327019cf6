#include "update_run_rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "ota_update.h"
#include "trusted_loader.h"

std::vector<uint8_t> rig_pack(const std::vector<std::string>& args, ota_pack_result* layout) {
  ota_pack_result r;
  std::string error;
  EXPECT_TRUE(rig_pack_container(args, &r, &error)) << error;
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
  rig_platform_on(container.data(), static_cast<uint32_t>(container.size()));
}

void rig_reboot() {
  const uint32_t violations = ota_emu_violations;
  std::vector<uint8_t> kept(stage, stage + J6_STAGE_BYTES);
  ota_emu_reset();
  std::memcpy(stage, kept.data(), kept.size());
  ota_emu_strict = 1;
  ota_emu_violations = violations;
  rig_clear_observations();
}

void rig_stage(rig_stage_kind kind) {
  ASSERT_TRUE(rig_write_stage(kind)) << rig_stage_name(kind);
  ms = 0;
  reads = 0;
}
