// Fuzzes ota_ufw: the input is the container; the result, the outputs and
// the file CRCs must equal the independent model's.
#include <cstddef>
#include <cstdint>

#include "ota_container.h"
#include "ota_format.h"
#include "ota_model.h"
#include "update_fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > J6_OTA_MAX_CONTAINER) return 0;
  fake_host_reset({data, data + size});
  static uint8_t header[J6_OTA_HEADER_BYTES];
  uint32_t ao = 1, al = 1, lo = 1, ll = 1;
  const int rc = ota_ufw(header, &ao, &al, &lo, &ll);
  const model::ufw_result m = model::ufw(data, size);
  model::require(rc == m.rc);
  if (rc == 0) {
    model::require(ao == m.app_offset && al == m.app_length && lo == m.loader_offset && ll == m.loader_length);
    model::require(ota_file_crc[0] == m.app_crc && ota_file_crc[1] == m.loader_crc);
    // Whatever was accepted lies inside the container's claimed length.
    model::require(uint64_t{ao} + al <= J6_OTA_MAX_CONTAINER && uint64_t{lo} + ll <= J6_OTA_MAX_CONTAINER);
  }
  return 0;
}
