#include "ota_link.h"

#include "ota_bytes.h"
#include "ota_platform.h"
#include "ota_pool.h"

uint8_t ota_msg[J6_OTA_MSG_BYTES];
uint8_t ota_wire[J6_OTA_WIRE_BYTES];
J6_OTA_POOL uint8_t ota_dec[J6_OTA_DEC_BYTES];
uint8_t response[J6_OTA_RESPONSE_BYTES];
uint32_t response_len;
uint32_t ota_deadline;

static_assert(ota_packed_length(J6_OTA_MSG_BYTES) + 2 <= J6_OTA_WIRE_BYTES, "a full message must fit its frame");
static_assert(ota_packed_length(J6_OTA_READ_MAX + J6_OTA_READ_REPLY_HEAD + J6_OTA_MSG_OVERHEAD) <= J6_OTA_RESPONSE_BYTES,
              "the largest reply must fit the receive buffer");
static_assert(J6_OTA_READ_MAX + J6_OTA_READ_REPLY_HEAD + J6_OTA_MSG_OVERHEAD <= J6_OTA_DEC_BYTES,
              "the largest reply must fit the decoder");

namespace {

// Cancellation and the run deadline end every link read.
bool link_stopped() {
  if (cancelled != 0 && ms > J6_OTA_CANCEL_GRACE_MS) return true;
  return ota_deadline != 0 && static_cast<int32_t>(ms - ota_deadline) >= 0;
}

enum class verdict { ignored, answer, identity_query };

// Judges the `decoded` bytes in ota_dec against the pending request.  Every
// field is the host's (untrusted): the shape is proven before any field
// behind the header is looked at.
verdict examine(uint32_t decoded, uint32_t offset, uint32_t length) {
  if (decoded < J6_OTA_MSG_OVERHEAD || decoded > J6_OTA_DEC_BYTES) return verdict::ignored;
  if (ota_dec[0] != 0x00 || ota_dec[1] != 0x59) return verdict::ignored;
  const uint32_t n = ota_get_le(ota_dec + 3, 3);
  if (decoded != n + J6_OTA_MSG_OVERHEAD) return verdict::ignored;
  const uint8_t code = ota_dec[2];
  const uint8_t checksum = ota_dec[J6_OTA_MSG_PAYLOAD_AT + n];
  if (n == 0) {
    return (code == J6_OTA_MSG_IDENTITY && checksum == 0xFF) ? verdict::identity_query : verdict::ignored;
  }
  if (checksum != ota_msg_checksum(ota_dec + J6_OTA_MSG_PAYLOAD_AT, n)) return verdict::ignored;
  if (code != J6_OTA_MSG_READ || n != length + J6_OTA_READ_REPLY_HEAD) return verdict::ignored;
  if (ota_get_le(ota_dec + 7, 4) != offset || ota_get_le(ota_dec + 11, 3) != length) return verdict::ignored;
  return verdict::answer;
}

void answer_identity() {
  uint8_t answer[J6_OTA_IDENTITY_ANSWER_BYTES] = {};
  for (uint32_t i = 0; i + 1 < sizeof ID; ++i) answer[i] = static_cast<uint8_t>(ID[i]);
  // A lost answer is harmless: the host asks again.
  (void)ota_send_msg(J6_OTA_MSG_IDENTITY, answer, sizeof answer);
}

}  // namespace

uint32_t ota_pack7(const uint8_t* in, uint32_t length, uint8_t* out) {
  uint32_t acc = 0;
  uint32_t bits = 0;
  uint32_t produced = 0;
  for (uint32_t i = 0; i < length; ++i) {
    acc |= uint32_t{in[i]} << bits;
    bits += 8;
    while (bits >= 7) {
      out[produced++] = static_cast<uint8_t>(acc & 0x7Fu);
      acc >>= 7;
      bits -= 7;
    }
  }
  if (bits > 0) out[produced++] = static_cast<uint8_t>(acc & 0x7Fu);
  return produced;
}

uint32_t ota_unpack7(const uint8_t* in, uint32_t length, uint8_t* out, uint32_t capacity) {
  uint32_t acc = 0;
  uint32_t c = 0;
  uint32_t decoded = 0;
  for (uint32_t i = 0; i < length; ++i) {
    acc |= uint32_t{in[i] & 0x7Fu} << c;
    if (c == 0) {
      c = 7;
      continue;
    }
    if (decoded < capacity) out[decoded] = static_cast<uint8_t>(acc);
    ++decoded;
    acc >>= 8;
    --c;
  }
  return decoded;
}

uint8_t ota_msg_checksum(const uint8_t* payload, uint32_t n) {
  uint8_t sum = 0;
  for (uint32_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + payload[i]);
  return static_cast<uint8_t>(~sum);
}

uint32_t ota_msg_build(uint8_t* out, uint32_t capacity, uint8_t code, const uint8_t* payload, uint32_t n) {
  if (n > 0xFFFFFFu || capacity < J6_OTA_MSG_OVERHEAD || n > capacity - J6_OTA_MSG_OVERHEAD) return 0;
  out[0] = 0x00;
  out[1] = 0x59;
  out[2] = code;
  ota_put_le(out + 3, n, 3);
  for (uint32_t i = 0; i < n; ++i) out[J6_OTA_MSG_PAYLOAD_AT + i] = payload[i];
  out[J6_OTA_MSG_PAYLOAD_AT + n] = ota_msg_checksum(payload, n);
  return n + J6_OTA_MSG_OVERHEAD;
}

int ota_send_msg(uint8_t code, const uint8_t* payload, uint32_t n) {
  const uint32_t length = ota_msg_build(ota_msg, sizeof ota_msg, code, payload, n);
  if (length == 0) return -1;
  ota_wire[0] = J6_OTA_FRAME_START;
  const uint32_t packed = ota_pack7(ota_msg, length, ota_wire + 1);
  ota_wire[1 + packed] = J6_OTA_FRAME_END;
  return ota_transport_send(ota_wire, packed + 2) == 0 ? 0 : -1;
}

int ota_read(uint32_t offset, uint8_t* buffer, uint32_t length) {
  if (buffer == nullptr || length == 0 || length > J6_OTA_READ_MAX) return -1;
  if (link_stopped()) return -1;
  uint8_t request[J6_OTA_READ_REQUEST_BYTES] = {};
  ota_put_le(request + 1, offset, 4);
  ota_put_le(request + 5, length, 2);
  for (uint32_t attempt = 0; attempt < J6_OTA_READ_ATTEMPTS; ++attempt) {
    if (ota_send_msg(J6_OTA_MSG_READ, request, sizeof request) != 0) return -1;
    const uint32_t start = ms;
    while (ms - start < J6_OTA_POLLS_PER_ATTEMPT) {
      ++ms;
      if (link_stopped()) return -1;
      if (response_len == 0) continue;
      // The transport's count is not trusted beyond the buffer it fills: a
      // longer claim means bytes were lost, and the message is dropped.
      const uint32_t received = response_len;
      response_len = 0;
      if (received > sizeof response) continue;
      const uint32_t decoded = ota_unpack7(response, received, ota_dec, sizeof ota_dec);
      switch (examine(decoded, offset, length)) {
        case verdict::answer:
          for (uint32_t i = 0; i < length; ++i) buffer[i] = ota_dec[14 + i];
          return 0;
        case verdict::identity_query:
          answer_identity();
          break;
        case verdict::ignored:
          break;
      }
    }
  }
  return -1;
}
