#include "ota_pool.h"

J6_OTA_POOL uint8_t ota_chunk[J6_OTA_CHUNK_BYTES];
J6_OTA_POOL uint8_t ota_config_file[J6_OTA_CONFIG_BYTES];
