// The chunked passes of the update core over link and flash data.
#pragma once

#include <cstdint>

#include "ota_link.h"
#include "ota_platform.h"
#include "ota_pool.h"

// Bytes of the next chunk when `done` of `total` bytes are processed.
constexpr uint32_t ota_chunk_of(uint32_t done, uint32_t total) {
  return total - done < J6_OTA_CHUNK_BYTES ? total - done : J6_OTA_CHUNK_BYTES;
}

enum class ota_source { link, flash };

// Passes `length` bytes at `address` (a container offset over the link, or a
// flash address) through ota_chunk in chunks of at most 512 bytes: each is
// read, counted as one `ms` tick and handed to `use(done, n)`, `done` being
// the bytes before it.  False at the first failed read or as soon as `use`
// returns false.
template <ota_source source, typename Use>
bool ota_chunk_pass(uint32_t address, uint32_t length, Use use) {
  for (uint32_t done = 0; done < length;) {
    const uint32_t n = ota_chunk_of(done, length);
    int rc = 0;
    if constexpr (source == ota_source::link) {
      rc = ota_read(address + done, ota_chunk, n);
    } else {
      rc = ota_fread(address + done, ota_chunk, n);
    }
    if (rc != 0) return false;
    ++ms;
    if (!use(done, n)) return false;
    done += n;
  }
  return true;
}
