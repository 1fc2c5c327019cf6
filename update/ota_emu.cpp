/*
 * Emulates flash as RAM arrays and answers read requests straight out of the container in memory.
 * Program and erase calls pass through one numbering step, which logs them and decides whether a
 * power cut falls on them; the worn-sector test comes next, then the bytes change. A request sent
 * by the device is decoded and answered within the same call, the reply being left in the link's
 * receive buffer. Once power is lost, each platform operation here fails at entry until power
 * returns. All state is global, so a run starts with a reset, followed by setting the switches.
 */
#include "ota_emu.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ota_bytes.h"
#include "ota_link.h"
#include "xorshift32.h"

uint32_t ms;
uint32_t cancelled;

uint8_t* package;
uint32_t package_len;
uint8_t protected_boot[J6_BOOT_BYTES];
uint8_t stage[J6_STAGE_BYTES];

uint32_t reads;
uint32_t special_requests;
// Besides reporting, the success counters arm faults: `erases` gates io_failure and `writes` gates
// readback_corrupt.
uint32_t erases;
uint32_t writes;
uint32_t deny_success;
uint32_t io_failure;
uint32_t readback_corrupt;

uint32_t ota_emu_strict;
uint32_t ota_emu_violations;
char ota_emu_first_violation[128];
uint32_t ota_emu_flash_ops;
uint32_t ota_emu_cut_at;
ota_cut ota_emu_cut_kind;
uint32_t ota_emu_power_lost;
ota_emu_op ota_emu_ops[J6_EMU_OP_LOG];
uint32_t ota_emu_tear_seed;
uint32_t ota_emu_worn_sector;
ota_wear ota_emu_worn;
uint32_t ota_emu_worn_hits;

namespace {

constexpr uint32_t loader_area_first = J6_STAGE_BODY_AT;
constexpr uint32_t loader_area_last = 0xE1FFF;
constexpr uint32_t host_keeps = 80;  // decoded request bytes the host looks at

// Later violations are only counted, so the text keeps describing the first one.
void violation(const char* what, uint32_t address, uint32_t length) {
  if (ota_emu_strict == 0) return;
  if (ota_emu_violations++ == 0) {
    std::snprintf(ota_emu_first_violation, sizeof ota_emu_first_violation, "%s at 0x%05X length %u", what, address,
                  length);
  }
}

// Subtracting from the end, after the address is known to lie below it, keeps a huge length from
// wrapping past the check.
bool in_stage(uint32_t address, uint32_t length) {
  return address >= J6_STAGE_BASE && address < J6_STAGE_END && length <= J6_STAGE_END - address;
}

// Counts a flash operation and says what the power does to it.
ota_cut flash_op(bool erase, uint32_t address, uint32_t length) {
  // Entry 0 holds operation 1. Once the log is full, operations are still counted, so a cut can
  // fall beyond it.
  if (ota_emu_flash_ops < J6_EMU_OP_LOG) ota_emu_ops[ota_emu_flash_ops] = {erase, address, length};
  ++ota_emu_flash_ops;
  if (ota_emu_cut_at == 0 || ota_emu_flash_ops != ota_emu_cut_at) return ota_cut::none;
  // The current operation has already passed its power check, so it still leaves its partial or
  // complete effect; the next one fails.
  if (ota_emu_cut_kind != ota_cut::refused) ota_emu_power_lost = 1;
  return ota_emu_cut_kind;
}

// Half-open ranges overlap here: with 0xE4000 worn, a 32-byte program at 0xE3FF0 ends at 0xE4010
// and fails. Callers number the operation first, so a worn hit still counts as one.
bool worn(bool erase, uint32_t address, uint32_t length) {
  if (ota_emu_worn_sector == 0 || ota_emu_worn != (erase ? ota_wear::erase : ota_wear::program)) return false;
  if (address >= ota_emu_worn_sector + J6_STAGE_SECTOR_BYTES || ota_emu_worn_sector >= address + length) return false;
  ++ota_emu_worn_hits;
  return true;
}

// The tear of one NOR operation: a density drawn once, then each bit (of a
// program) or byte (of an erase) goes through with that probability.  One
// tear in eight did nothing and one in eight did everything (the power
// went before the part began, or before it said it had finished).
struct tear {
  uint32_t state;
  uint32_t density;  // 0..256, out of 256
  tear() : state(ota_emu_tear_seed * 2654435761u + 0x6D2B79F5u), density(0) {
    // A xorshift state of zero would stay zero forever.
    if (state == 0) state = 1;
    const uint32_t shape = xorshift32(state) % 8;
    density = shape == 0 ? 0 : shape == 1 ? 256 : xorshift32(state) % 257;
  }
  // The draw is 0..255, so density 0 passes nothing and 256 passes everything.
  bool passes() { return (xorshift32(state) & 0xFFu) < density; }
  uint8_t bits() {
    uint8_t m = 0;
    for (int b = 0; b < 8; ++b) m = static_cast<uint8_t>(m | (passes() ? 1u << b : 0u));
    return m;
  }
};

// `length` must not exceed J6_OTA_READ_MAX, which sizes both buffers; ota_transport_send checks
// this before either call. Payload byte 0 stays zero.
void send_reply(uint32_t offset, const uint8_t* data, uint32_t length) {
  static uint8_t message[J6_OTA_READ_MAX + J6_OTA_READ_REPLY_HEAD + J6_OTA_MSG_OVERHEAD];
  uint8_t payload[J6_OTA_READ_MAX + J6_OTA_READ_REPLY_HEAD] = {};
  ota_put_le(payload + 1, offset, 4);
  ota_put_le(payload + 5, length, 2);
  std::memcpy(payload + J6_OTA_READ_REPLY_HEAD, data, length);
  const uint32_t n = ota_msg_build(message, sizeof message, J6_OTA_MSG_READ, payload, length + J6_OTA_READ_REPLY_HEAD);
  response_len = ota_pack7(message, n, response);
}

}  // namespace

// The operation log keeps its old entries; only those below ota_emu_flash_ops belong to the
// current run.
void ota_emu_reset() {
  ms = 0;
  cancelled = 0;
  reads = special_requests = erases = writes = 0;
  deny_success = io_failure = readback_corrupt = 0;
  ota_emu_strict = 0;
  ota_emu_violations = 0;
  ota_emu_first_violation[0] = 0;
  ota_emu_flash_ops = 0;
  ota_emu_cut_at = 0;
  ota_emu_cut_kind = ota_cut::none;
  ota_emu_power_lost = 0;
  ota_emu_tear_seed = 0;
  ota_emu_worn_sector = 0;
  ota_emu_worn = ota_wear::none;
  ota_emu_worn_hits = 0;
  response_len = 0;
  std::memset(stage, 0xFF, sizeof stage);
}

bool ota_emu_stale_stage(uint32_t loader_offset, uint32_t loader_length, bool bad_record) {
  static const char stale_owner[J6_OWNER_BYTES + 1] = "FOREIGN-OTA-STAG";
  if (loader_length < J6_STAGED_LENGTH_MIN || loader_length > J6_STAGED_LENGTH_MAX) return false;
  if (loader_offset > package_len || loader_length > package_len - loader_offset) return false;
  // Written directly into the array, so nothing is numbered, counted or checked, and stage bytes
  // outside the pieces written here keep their contents. The loader file's own header is skipped
  // because a stage header is built in its place.
  std::memcpy(stage + J6_STAGE_HEADER_BYTES, package + loader_offset + J6_STAGE_HEADER_BYTES,
              loader_length - J6_STAGE_HEADER_BYTES);
  stage[loader_length - 1] ^= 0x01;
  j6_stage_header_build(stage, loader_length);
  uint8_t* record = stage + (J6_COMMIT_AT - J6_STAGE_BASE);
  j6_commit_record_build(record, J6_IDENTITY_FOREIGN);
  if (bad_record) record[2] = 0x0C;
  std::memcpy(stage + (J6_OWNER_AT - J6_STAGE_BASE), stale_owner, J6_OWNER_BYTES);
  return true;
}

// The operation count runs on, so a cut set for the next run is still numbered from the last
// reset. A worn sector stays worn.
void ota_emu_power_on() {
  ota_emu_cut_at = 0;
  ota_emu_cut_kind = ota_cut::none;
  ota_emu_power_lost = 0;
  response_len = 0;
}

int ota_fread(uint32_t address, uint8_t* buffer, uint32_t length) {
  if (ota_emu_power_lost != 0) return -1;
  if (address <= J6_BOOT_BYTES - 1 && length <= J6_BOOT_BYTES - address) {
    std::memcpy(buffer, protected_boot + address, length);
    return 0;
  }
  if (address >= J6_STAGE_BASE && address <= J6_STAGE_END && length <= J6_STAGE_END - address) {
    std::memcpy(buffer, stage + (address - J6_STAGE_BASE), length);
    // Only the caller's copy is altered, at the first byte of each read that starts in the loader
    // area; the flash itself stays intact.
    if (readback_corrupt != 0 && writes >= 3 && address >= loader_area_first && address <= loader_area_last &&
        length > 0) {
      buffer[0] ^= 0x10;
    }
    return 0;
  }
  violation("read outside the flash regions", address, length);
  return -1;
}

int ota_prog(uint32_t address, const uint8_t* data, uint32_t length) {
  if (ota_emu_power_lost != 0) return -1;
  if (!in_stage(address, length)) {
    violation("program outside the stage", address, length);
    return -1;
  }
  const ota_cut cut = flash_op(false, address, length);
  if (worn(false, address, length) || cut == ota_cut::before || cut == ota_cut::refused) return -1;
  // For a 112-byte record, torn programs bytes 0..55 and torn_tail bytes 56..111.
  const uint32_t first = cut == ota_cut::torn_tail ? length / 2 : 0;
  const uint32_t end = cut == ota_cut::torn ? length / 2 : length;
  uint8_t* flash = stage + (address - J6_STAGE_BASE);
  tear t;
  for (uint32_t i = first; i < end; ++i) {
    if (flash[i] != 0xFF && data[i] != 0x00) violation("program over a byte that is not erased", address + i, 1);
    // Programming can only clear bits: 0x0F over 0xF0 would need four bits set, so it fails, with
    // earlier bytes already programmed.
    if ((data[i] & ~flash[i]) != 0) return -1;
    // Writing 0x5A over 0xFF has 0xA5 to clear; if the tear passes 0x0F, only 0x05 is cleared and
    // 0xFA remains.
    const uint8_t clearing = static_cast<uint8_t>(flash[i] & ~data[i]);
    const uint8_t cleared = cut == ota_cut::nor ? static_cast<uint8_t>(clearing & t.bits()) : clearing;
    flash[i] = static_cast<uint8_t>(flash[i] & ~cleared);
  }
  // Even a cut after completion reports failure, though all the bytes are in place, and is not
  // counted in `writes`.
  if (cut != ota_cut::none) return -1;
  ++writes;
  return 0;
}

int ota_erase(uint32_t sector_address) {
  if (ota_emu_power_lost != 0) return -1;
  if (sector_address < J6_STAGE_BASE || sector_address >= J6_STAGE_END ||
      (sector_address - J6_STAGE_BASE) % J6_STAGE_SECTOR_BYTES != 0) {
    // The device only ever names the five stage sectors.
    violation("erase of something that is not a stage sector", sector_address, J6_STAGE_SECTOR_BYTES);
    return -1;
  }
  // Tested before numbering, so these failures neither enter the log nor use up an operation
  // number.
  if (io_failure != 0 && erases >= 2) return -1;
  const ota_cut cut = flash_op(true, sector_address, J6_STAGE_SECTOR_BYTES);
  if (worn(true, sector_address, J6_STAGE_SECTOR_BYTES) || cut == ota_cut::before || cut == ota_cut::refused) return -1;
  constexpr uint32_t half = J6_STAGE_SECTOR_BYTES / 2;
  const uint32_t first = cut == ota_cut::torn_tail ? half : 0;
  const uint32_t n = cut == ota_cut::torn || cut == ota_cut::torn_tail ? half : J6_STAGE_SECTOR_BYTES;
  uint8_t* flash = stage + (sector_address - J6_STAGE_BASE) + first;
  tear t;
  for (uint32_t i = 0; i < n; ++i) {
    if (cut != ota_cut::nor || t.passes()) flash[i] = 0xFF;
  }
  if (cut != ota_cut::none) return -1;
  ++erases;
  return 0;
}

int ota_transport_send(const uint8_t* frame, uint32_t length) {
  if (ota_emu_power_lost != 0) return -1;
  // Frames that are not read requests are dropped silently: the send succeeds and no reply is
  // produced.
  if (length < 2 || frame[0] != J6_OTA_FRAME_START) return 0;
  uint8_t decoded[host_keeps];
  const uint32_t n = ota_unpack7(frame + 1, length - 2, decoded, sizeof decoded);
  if (n < 15 || decoded[2] != J6_OTA_MSG_READ) return 0;
  const uint32_t offset = ota_get32(decoded + 7);
  const uint32_t length_asked = ota_get16(decoded + 11);
  // An oversized request ends the whole program with status 3.
  if (length_asked > J6_OTA_READ_MAX) {
    std::fprintf(stderr, "bad request %u\n", length_asked);
    std::exit(3);
  }
  ++reads;
  if (offset == J6_OTA_GO_AHEAD_ADDRESS) {
    ++special_requests;
    static const char ready[] = "success";
    static const char not_ready[] = "notready";
    uint8_t data[J6_OTA_READ_MAX] = {};
    const char* answer = deny_success != 0 ? not_ready : ready;
    // Both answers are 8 bytes: "success" with its terminator, "notready" without. A longer
    // request gets zeros after them, a shorter one a prefix.
    const uint32_t have = deny_success != 0 ? sizeof not_ready - 1 : sizeof ready;
    std::memcpy(data, answer, length_asked < have ? length_asked : have);
    send_reply(offset, data, length_asked);
    return 0;
  }
  // A range outside the container still counts in `reads` but empties the receive buffer, so the
  // device finds no answer.
  if (offset > package_len || package_len - offset < length_asked) {
    response_len = 0;
    return 0;
  }
  send_reply(offset, package + offset, length_asked);
  return 0;
}
