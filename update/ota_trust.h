// Which loader goes into the stage: the container's loader file header is
// checked, then the loader is trusted by the known release's digest, by
// being the built-in image, or as a foreign loader that carries the loader
// tag and matches its body CRC.
#pragma once

#include <cstdint>

struct ota_loader_choice {
  uint32_t body_offset;  // container offset of the loader body
  uint32_t body_length;  // S
  uint16_t body_crc;     // C, from the loader file header
  bool from_link;        // stage the container's bytes (else the built-in image)
  bool foreign;          // the staged loader is not the built-in one
};

// Loader file header, two 32-byte records.
inline constexpr uint32_t J6_LOADER_HEADER_BYTES = 64;
inline constexpr uint32_t J6_LOADER_BODY_OFFSET = 32;
inline constexpr uint32_t J6_LOADER_FIXED_WORD = 0x01C0A800;
inline constexpr uint32_t J6_LOADER_FIXED_WORD_AT = 8;  // in the second record
inline constexpr char J6_LOADER_FILE_NAME[] = "usb_hid_ota.bin";
inline constexpr uint32_t J6_LOADER_BODY_MIN = 128;

// Steps 4 and 5 of the run: 0 with `out` filled, or -6, -7, -16, -21..-24.
// `app_offset`, `loader_offset` and `loader_length` come from ota_ufw.
int ota_choose_loader(uint32_t app_offset, uint32_t loader_offset, uint32_t loader_length, ota_loader_choice* out);
