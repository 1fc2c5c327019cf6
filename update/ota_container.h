// The two container readers of the update core.  They see container bytes
// only through ota_read and refuse with a negative code at the first rule a
// container breaks; nothing here writes flash or retries.
#pragma once

#include <cstdint>

// The file table's CRC of each file, zero-extended: slot 0 the application
// image, slot 1 the loader file.  Cleared by ota_ufw, filled as entries pass.
inline constexpr uint32_t J6_OTA_FILE_CRC_APP = 0;
inline constexpr uint32_t J6_OTA_FILE_CRC_LOADER = 1;
extern uint32_t ota_file_crc[2];

// Reads container bytes 0..1023 into `header_buffer` (caller-owned, 1024
// bytes), checks the header and file table and yields where the two files
// lie.  The outputs are cleared on entry.  0 on success; -1 a link read
// failed; -2 header (CRC, length, file count, chip name) or table CRC
// refused; -3 a file entry or the whole-table rules refused.  On success
// the first 224 bytes of `header_buffer` are left unscrambled.
int ota_ufw(uint8_t* header_buffer, uint32_t* app_offset, uint32_t* app_length, uint32_t* loader_offset,
            uint32_t* loader_length);

// Checks the application image at container offset `app_offset`: directory,
// configuration file and chip key, area head, scrambled data and their CRC.
// Uses ota_config_file and ota_chunk; counts one `ms` tick per data chunk.
// 0 on success; -21 directory or configuration refused (or unreadable);
// -22 chip key mismatch; -23 area head refused; -24 data unreadable or CRC wrong.
int j6_ota_app_layout(uint32_t app_offset);
