// otareplay: plays one update container against the update core on the
// emulated flash, host and clock, optionally with a stale stage or one
// injected fault, and judges the result against the expectation given on
// the command line.
//
// usage: otareplay CONTAINER BOOT EXPECTATION [MODE]
// exit:  0 PASS, 1 FAIL, 3 command line or files (or a host request over
//        512 bytes), 4 a stale mode cannot pre-stage the container.
// A file error is named on standard error; a file that is not a regular
// file (a directory, a FIFO, a device) is refused without being opened for
// reading, so that nothing can make the program wait.
#include "host_checks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "input_file.h"
#include "ota_bytes.h"
#include "ota_container.h"
#include "ota_emu.h"
#include "ota_format.h"
#include "ota_update.h"
#include "trusted_loader.h"

namespace {

enum class mode {
  none,
  stale_valid,
  stale_bad_record,
  incoming,
  no_success,
  cancel,
  erase_fail,
  readback_corrupt,
  worn_sector
};

mode mode_of(const char* word) {
  static const struct {
    const char* word;
    mode m;
  } modes[] = {{"stale-valid", mode::stale_valid}, {"stale-bad-record", mode::stale_bad_record},
               {"incoming", mode::incoming},       {"no-success", mode::no_success},
               {"cancel", mode::cancel},           {"erase-fail", mode::erase_fail},
               {"readback-corrupt", mode::readback_corrupt}, {"worn-sector", mode::worn_sector}};
  for (const auto& m : modes) {
    if (std::strcmp(word, m.word) == 0) return m.m;
  }
  return mode::none;
}

// Reads the whole container into `package`; false, with the reason on
// standard error, on any failure or when it is larger than a container can
// be.
bool load_container(const char* path) {
  // The emulated link serves the bytes from here for the whole run.
  static std::string bytes;
  std::string error;
  if (read_input(path, J6_OTA_MAX_CONTAINER, &bytes, &error) != input_read::ok) {
    std::fprintf(stderr, "otareplay: %s\n", error.c_str());
    return false;
  }
  package = reinterpret_cast<uint8_t*>(bytes.data());
  package_len = static_cast<uint32_t>(bytes.size());
  return true;
}

bool load_boot(const char* path) {
  std::string bytes, error;
  if (read_input_head(path, sizeof protected_boot, &bytes, &error) != input_read::ok) {
    std::fprintf(stderr, "otareplay: %s\n", error.c_str());
    return false;
  }
  std::memcpy(protected_boot, bytes.data(), sizeof protected_boot);
  return true;
}

// Where the container's loader file lies, read through the emulated link.
// The file table's offsets are only proven against the container's own
// length claim, so the range is checked against the bytes actually held.
bool container_loader(uint32_t* offset, uint32_t* length) {
  static uint8_t scratch[J6_OTA_HEADER_BYTES];
  uint32_t app_offset = 0, app_length = 0;
  if (ota_ufw(scratch, &app_offset, &app_length, offset, length) != 0) return false;
  return *offset <= package_len && *length <= package_len - *offset;
}

// A stale stage of this family under a foreign owner tag, made from the
// container's loader; exits 4 when the container cannot give one.
void pre_stage(bool bad_record) {
  uint32_t offset = 0, length = 0;
  if (!container_loader(&offset, &length) || !ota_emu_stale_stage(offset, length, bad_record)) std::exit(4);
  reads = 0;
  ms = 0;
}

// The staged loader is the container's own loader body.
bool staged_incoming_loader() {
  uint32_t offset = 0, length = 0;
  if (!container_loader(&offset, &length) || length < J6_STAGE_HEADER_BYTES) return false;
  uint8_t header[J6_STAGE_HEADER_BYTES];
  if (ota_fread(J6_STAGE_HEADER_AT, header, sizeof header) != 0) return false;
  const uint32_t staged = ota_get32(header + J6_STAGE_HDR_LENGTH_AT);
  if (staged != length || length - J6_STAGE_HEADER_BYTES > J6_STAGE_BODY_MAX) return false;
  static uint8_t body[J6_STAGE_BODY_MAX];
  const uint32_t n = length - J6_STAGE_HEADER_BYTES;
  if (n > 0 && ota_fread(J6_STAGE_BODY_AT, body, n) != 0) return false;
  return std::memcmp(body, package + offset + J6_STAGE_HEADER_BYTES, n) == 0;
}

bool staged_builtin_loader() {
  static uint8_t body[J6_TRUSTED_LOADER_BYTES];
  return ota_fread(J6_STAGE_BODY_AT, body, sizeof body) == 0 &&
         std::memcmp(body, j6_trusted_loader, sizeof body) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s LOGICAL_UFW BOOT_0x4000 expect_pass|expect_reject [no-success|cancel|erase-fail]\n",
                 argv[0]);
    return 3;
  }
  const char* container = argv[1];
  const char* expectation = argv[3];
  const mode m = argc > 4 ? mode_of(argv[4]) : mode::none;

  if (!load_container(container)) return 3;
  if (!load_boot(argv[2])) return 3;
  ota_emu_reset();

  if (m == mode::stale_valid || m == mode::stale_bad_record) pre_stage(m == mode::stale_bad_record);
  const bool incoming = m == mode::incoming;
  if (m == mode::no_success) deny_success = 1;
  if (m == mode::cancel) cancelled = 1;
  if (m == mode::erase_fail) io_failure = 1;
  if (m == mode::readback_corrupt) readback_corrupt = 1;
  // A worn sector: programming the second stage sector fails every time
  // (it still erases), so every loader longer than 4064 bytes meets it.
  if (m == mode::worn_sector) {
    ota_emu_worn_sector = J6_STAGE_BASE + J6_STAGE_SECTOR_BYTES;
    ota_emu_worn = ota_wear::program;
  }

  const int rc = j6_ota_update();

  bool pass = false;
  if (std::strcmp(expectation, "expect_pass") == 0) {
    if (rc == 0) {
      const bool loader_right = incoming ? staged_incoming_loader() : staged_builtin_loader();
      const char* identity = incoming ? J6_IDENTITY_FOREIGN : J6_IDENTITY_OWN;
      pass = commits == 1 && special_requests >= 1 && erases == 5 && writes >= 2 && loader_right &&
             std::memcmp(committed + J6_COMMIT_IDENTITY_AT, identity, 12) == 0;
    }
  } else if (std::strcmp(expectation, "expect_prereject") == 0) {
    pass = rc != 0 && commits == 0 && erases == 0 && writes == 0 && special_requests == 0;
  } else {
    pass = rc != 0 && commits == 0;
  }

  std::printf("%s %s rc=%d reads=%u special=%u erases=%u writes=%u commits=%u ms=%u stageId=%.*s\n",
              pass ? "PASS" : "FAIL", container, rc, reads, special_requests, erases, writes, commits, ms, 12,
              reinterpret_cast<const char*>(committed + J6_COMMIT_IDENTITY_AT));
  return pass ? 0 : 1;
}
