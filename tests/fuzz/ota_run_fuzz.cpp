// libFuzzer harness of the whole update run on the emulated platform.
//
// Input: byte 0 chooses the fault switches and, with bits 6-7 of byte 1,
// the stage the run finds; byte 1 the base container (built once with the
// packer, bits 0-1) and a worn stage sector (bits 2-4: none or one of the
// five; bit 5: worn for programming rather than erasing); the rest is a
// list of 4-byte patches (24-bit offset, value) applied to the container.
// The stage: bits 0-1 of byte 0 and bits 6-7 of byte 1 (as bits 2-3) make
// a number; 0 to 8 are the rig's stage kinds, 9 to 15 a stage of the stage
// generator whose class combination bytes 2-3 choose and whose seed byte 4
// gives (the patches then start at byte 5).
// With bit 7 of byte 0 set the patched container is sealed again (loader
// header CRCs, file CRCs, table and header CRC), so that the fuzzer reaches
// the checks behind them.
//
// Invariants: the boot region is never written, no operation breaks the
// flash rules, a run that fails after touching the stage leaves it erased
// (unless the erase itself failed, or a stage taken on its content kept
// the header and loader below its record sector), and a commit only
// follows a container that passes every check, with the loader it names
// staged whole.  And the device is never locked out: a clean run of the
// plain container after the run updates it, unless a clean run refuses the
// stage the run found, which the run must then have left untouched.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


#include "ota_bytes.h"
#include "ota_container.h"
#include "ota_crc.h"
#include "ota_emu.h"
#include "ota_format.h"
#include "ota_link.h"
#include "ota_pack.h"
#include "ota_update.h"
#include "trusted_loader.h"
#include "update_run_stage.h"
#include "update_stage_gen.h"

namespace {

std::vector<std::vector<uint8_t>> bases;
std::vector<uint8_t> served;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

std::vector<uint8_t> pack(const std::vector<std::string>& args) {
  ota_pack_result r;
  std::string error;
  if (!rig_pack_container(args, &r, &error)) {
    std::fprintf(stderr, "packer: %s\n", error.c_str());
    std::abort();
  }
  return r.container;
}

struct entry {
  uint32_t kind, offset, length;
  uint8_t* at;  // scrambled entry in the container
};

// Recomputes every check value a container carries outside the image, over
// the bytes as they now are.  Fields are the fuzzer's: everything is
// bounded by the container's real size before it is used.
void seal(std::vector<uint8_t>& c) {
  if (c.size() < J6_OTA_HEADER_BYTES) return;
  const uint32_t size = static_cast<uint32_t>(c.size());
  entry e[2];
  for (uint32_t i = 0; i < 2; ++i) {
    uint8_t plain[J6_OTA_ENTRY_BYTES];
    e[i].at = c.data() + J6_OTA_TABLE_AT + i * J6_OTA_ENTRY_BYTES;
    std::memcpy(plain, e[i].at, sizeof plain);
    ota_jl_enc(plain, sizeof plain);
    e[i].kind = ota_get16(plain);
    e[i].offset = ota_get32(plain + J6_OTA_ENTRY_OFFSET_AT);
    e[i].length = ota_get32(plain + J6_OTA_ENTRY_LENGTH_AT);
  }
  for (const entry& x : e) {
    if (x.kind != J6_OTA_KIND_LOADER || x.offset > size || x.length > size - x.offset || x.length < 64) continue;
    uint8_t* h = c.data() + x.offset;
    const uint32_t s = ota_get32(h + 8);
    if (s <= x.length - 32) ota_put_le(h + 2, ota_crc16(h + 32, s, 0), 2);
    ota_put_le(h, ota_crc16(h + 2, 30, 0), 2);
    ota_put_le(h + 32, ota_crc16(h + 34, 30, 0), 2);
  }
  for (entry& x : e) {
    if (x.offset > size || x.length > size - x.offset || x.length == 0) continue;
    uint8_t plain[J6_OTA_ENTRY_BYTES];
    std::memcpy(plain, x.at, sizeof plain);
    ota_jl_enc(plain, sizeof plain);
    ota_put_le(plain + J6_OTA_ENTRY_CRC_AT, ota_crc16(c.data() + x.offset, x.length, 0), 2);
    ota_jl_enc(plain, sizeof plain);
    std::memcpy(x.at, plain, sizeof plain);
  }
  uint8_t* h = c.data();
  ota_jl_enc(h, J6_OTA_HEADER_SCRAMBLED);
  ota_put_le(h + J6_OTA_HDR_TABLE_CRC_AT, ota_crc16(h + J6_OTA_TABLE_AT, J6_OTA_TABLE_BYTES, 0), 2);
  ota_put_le(h, ota_crc16(h + 2, J6_OTA_HEADER_SCRAMBLED - 2, 0), 2);
  ota_jl_enc(h, J6_OTA_HEADER_SCRAMBLED);
}

// The container as served passes every check of the run; `body` receives
// the loader body the stage must hold.
bool container_acceptable(std::vector<uint8_t>* body) {
  static uint8_t scratch[1024];
  uint32_t app_offset = 0, app_length = 0, loader_offset = 0, loader_length = 0;
  if (ota_ufw(scratch, &app_offset, &app_length, &loader_offset, &loader_length) != 0) return false;
  // ota_ufw bounds the files by the header's length claim, not by what the
  // host holds; a run that committed read every byte, so they must be there.
  if (loader_offset > package_len || loader_length > package_len - loader_offset) return false;
  if (app_offset > package_len || app_length > package_len - app_offset) return false;
  if (ota_crc16(package + app_offset, app_length, 0) != ota_file_crc[J6_OTA_FILE_CRC_APP]) return false;
  if (ota_crc16(package + loader_offset, loader_length, 0) != ota_file_crc[J6_OTA_FILE_CRC_LOADER]) return false;
  const uint8_t* h = package + loader_offset;
  const uint32_t s = loader_length - 32;
  if (ota_get16(h) != ota_crc16(h + 2, 30, 0) || ota_get16(h + 32) != ota_crc16(h + 34, 30, 0)) return false;
  if (!ota_bytes_equal(h + 16, "usb_hid_ota.bin", 15) || !ota_bytes_equal(h + 48, "usb_hid_ota.bin", 15)) return false;
  if (ota_get32(h + 4) != 32 || ota_get32(h + 8) != s || ota_get32(h + 40) != 0x01C0A800) return false;
  if (ota_crc16(h + 32, s, 0) != ota_get16(h + 2) || s > J6_STAGE_BODY_MAX) return false;
  body->assign(h + 32, h + 32 + s);
  return true;
}

void build_bases() {
  bases.push_back(pack({"--loader-body", "@L", "--app-size", "4096"}));
  bases.push_back(pack({"--app-size", "4096", "--loader-size", "600"}));
  bases.push_back(pack({"--seed", "2", "--app-size", "90000", "--loader-size", "5000"}));
  bases.push_back(pack({"--loader-body", "@L", "--app-size", "4096", "--loader-first", "--loader-entry-first"}));
}

// Writes the stage the input chooses; answers where the patches begin.
size_t write_stage(const uint8_t* data, size_t size) {
  const uint32_t kind = (data[0] & 0x03u) | (data[1] >> 6) << 2;
  if (kind < J6_RIG_STAGE_KINDS) {
    rig_write_stage(static_cast<rig_stage_kind>(kind));  // one that cannot be made stays erased
    return 2;
  }
  const uint32_t index = size >= 4 ? (data[2] | data[3] << 8) % J6_GEN_CLASSES : 0;
  gen_write_stage(gen_stage_at(index, size >= 5 ? data[4] + 1u : 1u));
  return 5;
}

// A clean run of the plain container from `from`: its result, and the
// stage it leaves in `stage`.
int clean_run(const std::vector<uint8_t>& from, uint32_t* ops) {
  rig_platform_on(bases[0].data(), static_cast<uint32_t>(bases[0].size()));
  std::memcpy(stage, from.data(), J6_STAGE_BYTES);
  const int rc = j6_ota_update();
  *ops = ota_emu_flash_ops;
  return rc;
}

// The never-lock rule, from the stage the run found to the one it left.
void check_updatable(const std::vector<uint8_t>& found, const std::vector<uint8_t>& left) {
  uint32_t ops = 0;
  const bool not_ours = clean_run(found, &ops) == J6_OTA_STAGE_NOT_OURS && ops == 0;
  const int rc = clean_run(left, &ops);
  check(ota_emu_violations == 0, ota_emu_first_violation);
  if (not_ours) {
    check(left == found, "a stage that is not ours was changed");
    check(rc == J6_OTA_STAGE_NOT_OURS && ops == 0, "a stage that is not ours was taken");
    return;
  }
  check(rc == 0, "the device can no longer be updated");
  check(std::memcmp(stage + J6_STAGE_HEADER_BYTES, j6_trusted_loader, J6_TRUSTED_LOADER_BYTES) == 0,
        "the clean run did not stage the built-in loader");
  check(j6_commit_record_check(stage + (J6_COMMIT_AT - J6_STAGE_BASE)), "the clean run did not commit");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  build_bases();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (bases.empty()) build_bases();  // replayed without libFuzzer
  if (size < 2) return 0;
  const uint8_t control = data[0];
  served = bases[data[1] % bases.size()];
  rig_platform_on(served.data(), static_cast<uint32_t>(served.size()));
  const size_t patches = write_stage(data, size);
  const std::vector<uint8_t> before(stage, stage + J6_STAGE_BYTES);
  for (size_t i = patches; i + 4 <= size; i += 4) {
    const uint32_t offset = (data[i] | data[i + 1] << 8 | data[i + 2] << 16) % served.size();
    served[offset] = data[i + 3];
  }
  if (control & 0x80) seal(served);

  rig_platform_on(served.data(), static_cast<uint32_t>(served.size()));
  std::memcpy(stage, before.data(), J6_STAGE_BYTES);
  deny_success = (control >> 2) & 1;
  cancelled = (control >> 3) & 1;
  io_failure = (control >> 4) & 1;
  readback_corrupt = (control >> 5) & 1;
  if (const uint32_t worn = (data[1] >> 2) & 7; worn >= 1 && worn <= J6_STAGE_SECTORS) {
    ota_emu_worn_sector = J6_STAGE_BASE + (worn - 1) * J6_STAGE_SECTOR_BYTES;
    ota_emu_worn = (data[1] & 0x20) != 0 ? ota_wear::program : ota_wear::erase;
  }

  const int rc = j6_ota_update();
  const uint32_t saved_commits = commits;
  const std::vector<uint8_t> left(stage, stage + J6_STAGE_BYTES);

  check(rig_boot_intact(), "boot region written");
  check(ota_emu_violations == 0, ota_emu_first_violation);
  check(rc != 0 || ota_emu_worn_hits == 0, "a run that met a worn sector succeeded");
  if (rc != 0) {
    check(saved_commits == 0, "a failed run counted a commit");
    bool untouched = std::memcmp(stage, before.data(), J6_STAGE_BYTES) == 0;
    bool blank = true;
    for (uint8_t b : stage) blank = blank && b == 0xFF;
    // A run that took the stage on its content but could not write its own
    // tag leaves the header and loader it recognised the stage by.
    const bool record_sector_only = std::memcmp(stage, before.data(), J6_STAGE_RECORD_SECTOR - J6_STAGE_BASE) == 0;
    check(untouched || blank || record_sector_only || rc == J6_OTA_UNSTAGE_FAILED,
          "a failed run left a half-written stage");
    check_updatable(before, left);
    return 0;
  }
  check(saved_commits == 1, "a successful run did not commit once");
  cancelled = 0;
  ota_deadline = 0;
  std::vector<uint8_t> body;
  check(container_acceptable(&body), "committed a container that fails its checks");
  const bool foreign = j6_staged_foreign_loader != 0;
  const uint8_t* staged = stage + J6_STAGE_HEADER_BYTES;
  check(std::memcmp(staged, body.data(), body.size()) == 0, "staged loader differs from the container's");
  check(foreign || body.size() == J6_TRUSTED_LOADER_BYTES || body.size() == 5000, "own loader of an unknown length");
  uint32_t length = 0;
  check(j6_stage_header_check(stage, &length) && length == 32 + body.size(), "stage header wrong");
  check(j6_commit_record_check(stage + (J6_COMMIT_AT - J6_STAGE_BASE)), "commit record invalid");
  check(std::memcmp(stage + (J6_OWNER_AT - J6_STAGE_BASE), kest_ota_owner, J6_OWNER_BYTES) == 0, "owner tag missing");
  check_updatable(before, left);
  return 0;
}
