// The flash stage region and the records the update run writes into it.
//
//   0xE0000  stage header (32 bytes)
//   0xE0020  staged loader body (at most 20192 bytes)
//   0xE4F00  commit record (112 bytes)
//   0xE4F80  owner tag (16 bytes)
//
// A record is valid only when its CRC, written last, matches; a reader
// treats every other content as "not this record".
#pragma once

#include <cstdint>

inline constexpr uint32_t J6_BOOT_BASE = 0x00000;
inline constexpr uint32_t J6_BOOT_BYTES = 0x4000;
inline constexpr uint32_t J6_STAGE_BASE = 0xE0000;
inline constexpr uint32_t J6_STAGE_SECTOR_BYTES = 4096;
inline constexpr uint32_t J6_STAGE_SECTORS = 5;
inline constexpr uint32_t J6_STAGE_BYTES = J6_STAGE_SECTORS * J6_STAGE_SECTOR_BYTES;
inline constexpr uint32_t J6_STAGE_END = J6_STAGE_BASE + J6_STAGE_BYTES;

inline constexpr uint32_t J6_STAGE_HEADER_AT = J6_STAGE_BASE;
inline constexpr uint32_t J6_STAGE_HEADER_BYTES = 32;
inline constexpr uint32_t J6_STAGE_BODY_AT = J6_STAGE_BASE + J6_STAGE_HEADER_BYTES;
inline constexpr uint32_t J6_COMMIT_AT = 0xE4F00;
inline constexpr uint32_t J6_COMMIT_BYTES = 112;
inline constexpr uint32_t J6_COMMIT_CRC_END = 80;  // the CRC covers bytes 2..79
inline constexpr uint32_t J6_OWNER_AT = 0xE4F80;
inline constexpr uint32_t J6_OWNER_BYTES = 16;
inline constexpr uint32_t J6_STAGE_BODY_MAX = J6_COMMIT_AT - J6_STAGE_BODY_AT;
// The sector that holds the commit record and the owner tag.
inline constexpr uint32_t J6_STAGE_RECORD_SECTOR = J6_STAGE_BASE + (J6_STAGE_SECTORS - 1) * J6_STAGE_SECTOR_BYTES;
static_assert(J6_OWNER_AT + J6_OWNER_BYTES <= J6_STAGE_END, "the owner tag lies in the stage");
static_assert(J6_COMMIT_AT + J6_COMMIT_BYTES <= J6_OWNER_AT, "commit record and owner tag are apart");
static_assert(J6_COMMIT_AT >= J6_STAGE_RECORD_SECTOR, "commit record and owner tag share the last sector");

// Stage header fields.
inline constexpr uint32_t J6_STAGE_HDR_ADDRESS_AT = 4;
inline constexpr uint32_t J6_STAGE_HDR_LENGTH_AT = 8;
inline constexpr uint32_t J6_STAGE_HDR_NAME_AT = 16;
inline constexpr uint32_t J6_STAGE_NAME_CHECKED = 10;
// "LOADER.BIN" padded with zero bytes.
extern const uint8_t NAME[16];

// Commit record fields.
inline constexpr uint32_t J6_COMMIT_IDENTITY_AT = 8;
inline constexpr uint32_t J6_COMMIT_IDENTITY_BYTES = 64;
inline constexpr uint32_t J6_COMMIT_IDENTITY_MAX = 27;
inline constexpr uint32_t J6_COMMIT_ADDRESS_AT = 72;
inline constexpr char J6_IDENTITY_FOREIGN[] = "ota-TZ-2_900";
inline constexpr char J6_IDENTITY_OWN[] = "ota-TZ-2_015";
inline constexpr char J6_IDENTITY_FAMILY[] = "ota-TZ-2_";
inline constexpr uint32_t J6_IDENTITY_FAMILY_BYTES = sizeof J6_IDENTITY_FAMILY - 1;

// Owner tags: the current one (always written), the previous one and the
// legacy one; all three mark a stage as this family's own.
extern const uint8_t kest_ota_owner[J6_OWNER_BYTES];
extern const uint8_t kest_ota_old_owner[J6_OWNER_BYTES];
extern const uint8_t j6_legacy_torvex_owner[J6_OWNER_BYTES];

// The loader tag every acceptable loader carries in its first 512 body bytes.
inline constexpr char J6_LOADER_TAG[] = "QUINTAR-LOADER-1";
inline constexpr uint32_t J6_LOADER_TAG_BYTES = sizeof J6_LOADER_TAG - 1;

// Staged lengths a stage header may name: a loader of 128..20192 bytes plus
// the header.
inline constexpr uint32_t J6_STAGED_LENGTH_MIN = 160;
inline constexpr uint32_t J6_STAGED_LENGTH_MAX = J6_STAGE_HEADER_BYTES + J6_STAGE_BODY_MAX;

// Writes the 32-byte stage header for `staged_length` (loader + header).
void j6_stage_header_build(uint8_t* out, uint32_t staged_length);
// True when `h` (32 bytes) has a valid CRC, the stage address and the name;
// `staged_length` then holds its length word (unchecked).
bool j6_stage_header_check(const uint8_t* h, uint32_t* staged_length);

// Writes the 112-byte commit record naming `identity` (at most 27 characters
// are copied, up to the terminating zero).
void j6_commit_record_build(uint8_t* out, const char* identity);
// True when `r` (112 bytes) has a valid CRC, the three marks, the stage
// address and an identity of this device family.
bool j6_commit_record_check(const uint8_t* r);

// True when `tag` (16 bytes) is one of the family's three owner tags.
bool j6_owner_tag_known(const uint8_t* tag);
// True when `slot` (16 bytes) is what an interrupted programming of the
// current tag over an erased slot, or an interrupted erase of any of the
// family's three tags, can leave: every 0 bit of the slot is a 0 bit of one
// of the tags (a torn program clears some of the tag's bits, a torn erase
// sets some of its bytes back to 0xFF).  An erased slot qualifies too.
bool j6_owner_tag_partial(const uint8_t* slot);

// True when the commit slot `r` (112 bytes) holds nothing of another
// owner's: a valid family record, or what our interrupted writes of one
// can leave.  Byte by byte, each byte keeps every 1 bit a family record has
// there (a torn program clears only some of the record's 0 bits, a torn
// erase sets bytes back to 0xFF); the CRC and the identity past the family
// prefix may be anything (a withdrawal programs the CRC to zero).  A whole
// record of another identity (valid CRC and marks, identity not of this
// family) is never ours, even when its bits pass.
bool j6_commit_slot_ours(const uint8_t* r);

// The same, but any byte may also be 0x00: what settling a record sector
// leaves (its bytes programmed to zero before its erase), which only a
// stage that has lost its header and loader can show.
bool j6_commit_slot_settled(const uint8_t* r);

// Position of the loader tag in the first `length` bytes, or -1.
int32_t j6_loader_tag_find(const uint8_t* data, uint32_t length);
