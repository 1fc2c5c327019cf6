#include "ota_stage.h"

#include "ota_bytes.h"
#include "ota_crc.h"

const uint8_t NAME[16] = {'L', 'O', 'A', 'D', 'E', 'R', '.', 'B', 'I', 'N'};
const uint8_t kest_ota_owner[J6_OWNER_BYTES] = {'J', '6', '-', 'O', 'T', 'A', '-', 'S',
                                                'T', 'A', 'G', 'E', '-', 'V', '4', 0};
const uint8_t kest_ota_old_owner[J6_OWNER_BYTES] = {'K', 'E', 'S', 'T', '-', 'O', 'T', 'A',
                                                    '-', 'S', 'T', 'A', 'G', 'E', '-', '1'};
const uint8_t j6_legacy_torvex_owner[J6_OWNER_BYTES] = {'T', 'O', 'R', 'V', 'E', 'X', '-', 'O',
                                                        'T', 'A', '-', 'S', 'T', 'A', 'G', 'E'};

namespace {

constexpr uint16_t commit_mark_0 = 0x5A0D;
constexpr uint16_t commit_mark_1 = 0x5A01;
constexpr uint16_t commit_mark_2 = 0x5441;

}  // namespace

void j6_stage_header_build(uint8_t* out, uint32_t staged_length) {
  ota_put_le(out + 2, 0xFFFF, 2);
  ota_put_le(out + J6_STAGE_HDR_ADDRESS_AT, J6_STAGE_BASE, 4);
  ota_put_le(out + J6_STAGE_HDR_LENGTH_AT, staged_length, 4);
  out[12] = 0x41;
  out[13] = 0xFF;
  ota_put_le(out + 14, 0xFFFF, 2);
  for (uint32_t i = 0; i < sizeof NAME; ++i) out[J6_STAGE_HDR_NAME_AT + i] = NAME[i];
  ota_crc_field_put(out, J6_STAGE_HEADER_BYTES);
}

bool j6_stage_header_check(const uint8_t* h, uint32_t* staged_length) {
  if (!ota_crc_field_ok(h, J6_STAGE_HEADER_BYTES)) return false;
  if (ota_get32(h + J6_STAGE_HDR_ADDRESS_AT) != J6_STAGE_BASE) return false;
  if (!ota_same_bytes(h + J6_STAGE_HDR_NAME_AT, NAME, J6_STAGE_NAME_CHECKED)) return false;
  *staged_length = ota_get32(h + J6_STAGE_HDR_LENGTH_AT);
  return true;
}

void j6_commit_record_build(uint8_t* out, const char* identity) {
  for (uint32_t i = 0; i < J6_COMMIT_BYTES; ++i) out[i] = 0;
  ota_put_le(out + 2, commit_mark_0, 2);
  ota_put_le(out + 4, commit_mark_1, 2);
  ota_put_le(out + 6, commit_mark_2, 2);
  for (uint32_t i = 0; i < J6_COMMIT_IDENTITY_MAX && identity[i] != 0; ++i) {
    out[J6_COMMIT_IDENTITY_AT + i] = static_cast<uint8_t>(identity[i]);
  }
  ota_put_le(out + J6_COMMIT_ADDRESS_AT, J6_STAGE_BASE, 4);
  ota_crc_field_put(out, J6_COMMIT_CRC_END);
}

namespace {

// The CRC and the marks of our record layout are in place.
bool commit_record_whole(const uint8_t* r) {
  return ota_crc_field_ok(r, J6_COMMIT_CRC_END) && ota_get16(r + 2) == commit_mark_0 &&
         ota_get16(r + 4) == commit_mark_1 && ota_get16(r + 6) == commit_mark_2;
}

// A whole record's stage address and identity are the family's.
bool commit_record_family(const uint8_t* r) {
  return ota_get32(r + J6_COMMIT_ADDRESS_AT) == J6_STAGE_BASE &&
         ota_bytes_equal(r + J6_COMMIT_IDENTITY_AT, J6_IDENTITY_FAMILY, J6_IDENTITY_FAMILY_BYTES);
}

}  // namespace

bool j6_commit_record_check(const uint8_t* r) { return commit_record_whole(r) && commit_record_family(r); }

bool j6_owner_tag_known(const uint8_t* tag) {
  return ota_same_bytes(tag, kest_ota_owner, J6_OWNER_BYTES) || ota_same_bytes(tag, kest_ota_old_owner, J6_OWNER_BYTES) ||
         ota_same_bytes(tag, j6_legacy_torvex_owner, J6_OWNER_BYTES);
}

bool j6_owner_tag_partial(const uint8_t* slot) {
  const auto within = [slot](const uint8_t* tag) {
    for (uint32_t i = 0; i < J6_OWNER_BYTES; ++i) {
      if ((slot[i] & tag[i]) != tag[i]) return false;
    }
    return true;
  };
  return within(kest_ota_owner) || within(kest_ota_old_owner) || within(j6_legacy_torvex_owner);
}

namespace {

bool commit_slot_ours(const uint8_t* r, bool zero_allowed) {
  // a whole record: a family one, or another owner's
  if (commit_record_whole(r)) return commit_record_family(r);
  // A family record for comparison; the identity past the family prefix and
  // the CRC are not compared.
  uint8_t family[J6_COMMIT_BYTES];
  j6_commit_record_build(family, J6_IDENTITY_FAMILY);
  constexpr uint32_t free_from = J6_COMMIT_IDENTITY_AT + J6_IDENTITY_FAMILY_BYTES;
  constexpr uint32_t free_end = J6_COMMIT_IDENTITY_AT + J6_COMMIT_IDENTITY_MAX;
  for (uint32_t i = 2; i < J6_COMMIT_BYTES; ++i) {
    if (i >= free_from && i < free_end) continue;
    if (!(zero_allowed && r[i] == 0x00) && (r[i] & family[i]) != family[i]) return false;
  }
  return true;
}

}  // namespace

bool j6_commit_slot_ours(const uint8_t* r) { return commit_slot_ours(r, false); }

bool j6_commit_slot_settled(const uint8_t* r) { return commit_slot_ours(r, true); }

int32_t j6_loader_tag_find(const uint8_t* data, uint32_t length) {
  for (uint32_t p = 0; length >= J6_LOADER_TAG_BYTES && p <= length - J6_LOADER_TAG_BYTES; ++p) {
    if (ota_bytes_equal(data + p, J6_LOADER_TAG, J6_LOADER_TAG_BYTES)) return static_cast<int32_t>(p);
  }
  return -1;
}
