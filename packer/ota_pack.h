// Update container packer: builds a container with the vendor layout from
// an application payload and a loader, with the family's build constants,
// and can break exactly one field for tests (see ota_pack_usage()).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ota_format.h"

// Bounds on what the packer reads and builds, so that a wrong size or file
// name is refused before it costs memory: application data as the image
// holds them, a loader input as a container holds it, and a container
// twice as long as the device accepts (a container over the limit is a
// case worth packing; one of gigabytes is not).
inline constexpr uint32_t kOtaPackAppDataMax = J6_OTA_APP_BYTES - J6_OTA_APP_DATA_AT;
inline constexpr uint32_t kOtaPackLoaderMax = J6_OTA_MAX_CONTAINER;
inline constexpr uint32_t kOtaPackMaxBytes = 2 * J6_OTA_MAX_CONTAINER;

struct ota_pack_constants {
  uint16_t chip_key;
  uint16_t app_record_seed;
  uint16_t block_addend;
  uint8_t t_upper, t_upper_sub, t_lower, t_lower_sub;
};

// The constants this build of the device checks against.
ota_pack_constants ota_pack_build_constants();

struct ota_pack_options {
  ota_pack_constants constants = ota_pack_build_constants();
  std::optional<uint16_t> config_key;  // key encoded in the configuration file (default: chip key)
  uint32_t seed = 1;                   // generator of all free bytes

  std::string app_payload;             // file with the application data (S bytes)
  uint32_t app_size = 70001;           // S of a generated payload

  std::string loader_payload;          // file placed after a generated second record
  std::string loader_body;             // file used verbatim as the S body bytes
  std::string loader_file;             // file used verbatim as the whole loader file
  uint32_t loader_size = 4096;         // S of a generated body
  std::optional<uint32_t> loader_tag_at = 64;  // body offset of the loader tag (generated body)

  uint32_t boot_size = 0xC00;          // generated boot file (record 1) at image offset 0x400
  uint32_t config_size = 256;
  uint32_t config_at = 0x1000;
  bool config_sum_zero = false;

  std::optional<uint32_t> app_at, loader_at;
  bool loader_first = false;           // place the loader file before the image
  bool loader_entry_first = false;     // table entry 0 describes the loader
  std::optional<uint32_t> pad_to;

  std::map<std::string, std::string> sets;  // --set FIELD=VALUE
  std::set<std::string> breaks;             // --break CHECK
  std::string out;
  bool describe = false;
};

struct ota_pack_result {
  std::vector<uint8_t> container;
  uint32_t app_offset = 0, app_length = 0, loader_offset = 0, loader_length = 0;
  uint32_t app_data_length = 0, loader_body_length = 0;
};

// Parses the command line (without the program name).  Returns false with
// a message naming the offending argument.  A switch stands alone or takes
// =yes, =no, =1 or =0; any other value is refused.
bool ota_pack_parse(const std::vector<std::string>& args, ota_pack_options* options, std::string* error);

// Builds the container.  Returns false with a message on a request that
// cannot be built (an input that is unreadable, not a regular file or over
// its bound, an unknown field, an impossible size).
bool ota_pack(const ota_pack_options& options, ota_pack_result* result, std::string* error);

const char* ota_pack_usage();

// A decimal or 0x-hexadecimal number in 0..max.
bool ota_pack_number(const std::string& text, uint64_t max, uint32_t* out);
