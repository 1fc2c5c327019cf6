// Fuzzes j6_ota_app_layout: the input is an application image in sparse
// form (sparse_image.h) served at container offset 0, reads beyond it
// failing; the result must equal the independent model's under this
// build's constants.
#include <cstddef>
#include <cstdint>

#include "ota_config.h"
#include "ota_container.h"
#include "ota_model.h"
#include "sparse_image.h"
#include "update_fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> image = sparse_image_decode(data, size);
  fake_host_reset(image);
  const int rc = j6_ota_app_layout(0);
  const model::constants k{J6_OTA_CHIP_KEY,    J6_OTA_APP_RECORD_SEED, J6_OTA_BLOCK_ADDEND,   J6_OTA_KEY_T_UPPER,
                           J6_OTA_KEY_T_UPPER_SUB, J6_OTA_KEY_T_LOWER, J6_OTA_KEY_T_LOWER_SUB};
  model::require(rc == model::layout(image.data(), image.size(), 0, k));
  return 0;
}
