#include "update_fake_host.h"

#include <algorithm>

#include "ota_bytes.h"
#include "ota_link.h"
#include "ota_platform.h"

uint32_t ms;
uint32_t cancelled;
fake_host host;

int ota_fread(uint32_t, uint8_t*, uint32_t) { return -1; }
int ota_prog(uint32_t, const uint8_t*, uint32_t) { return -1; }
int ota_erase(uint32_t) { return -1; }

void fake_host_reset(std::vector<uint8_t> container) {
  ms = 0;
  cancelled = 0;
  ota_deadline = 0;
  response_len = 0;
  host = fake_host{};
  host.container = std::move(container);
}

namespace {

void deliver(const std::vector<uint8_t>& packed, uint32_t claimed) {
  std::copy_n(packed.begin(), std::min<size_t>(packed.size(), sizeof response), response);
  response_len = claimed;
}

std::vector<uint8_t> pack(const std::vector<uint8_t>& msg) {
  std::vector<uint8_t> packed(ota_packed_length(static_cast<uint32_t>(msg.size())));
  ota_pack7(msg.data(), static_cast<uint32_t>(msg.size()), packed.data());
  return packed;
}

// The read reply for a request, or nothing when the range lies beyond the
// container.
std::vector<uint8_t> reply_for(uint32_t offset, uint32_t length) {
  if (offset > host.container.size() || host.container.size() - offset < length) return {};
  std::vector<uint8_t> payload(J6_OTA_READ_REPLY_HEAD + length);
  ota_put_le(payload.data() + 1, offset + host.offset_delta, 4);
  ota_put_le(payload.data() + 5, length, 3);
  std::copy_n(host.container.begin() + offset, length, payload.begin() + J6_OTA_READ_REPLY_HEAD);
  std::vector<uint8_t> msg(payload.size() + J6_OTA_MSG_OVERHEAD);
  ota_msg_build(msg.data(), static_cast<uint32_t>(msg.size()), J6_OTA_MSG_READ, payload.data(),
                static_cast<uint32_t>(payload.size()));
  msg.back() ^= host.checksum_xor;
  return pack(msg);
}

}  // namespace

int ota_transport_send(const uint8_t* frame, uint32_t length) {
  host.last_frame.assign(frame, frame + length);
  if (host.refuse_sends) return -1;
  if (length < 2 || frame[0] != J6_OTA_FRAME_START || frame[length - 1] != J6_OTA_FRAME_END) {
    host.bad_frame = true;
    return -1;
  }
  uint8_t msg[J6_OTA_MSG_BYTES];
  const uint32_t n = ota_unpack7(frame + 1, length - 2, msg, sizeof msg);
  if (n > sizeof msg || n < J6_OTA_MSG_OVERHEAD) {
    host.bad_frame = true;
    return -1;
  }
  if (msg[2] == J6_OTA_MSG_IDENTITY) {
    ++host.identity_answers;
    host.last_identity_payload.assign(msg + J6_OTA_MSG_PAYLOAD_AT, msg + n - 1);
  } else if (msg[2] == J6_OTA_MSG_READ) {
    ++host.read_requests;
  }
  if (!host.script.empty()) {
    deliver(host.script.front().first, host.script.front().second);
    host.script.pop_front();
    return 0;
  }
  if (msg[2] == J6_OTA_MSG_IDENTITY) {
    if (!host.pending.empty()) {
      deliver(host.pending, static_cast<uint32_t>(host.pending.size()));
      host.pending.clear();
    }
    return 0;
  }
  if (msg[2] != J6_OTA_MSG_READ || n != J6_OTA_READ_REQUEST_BYTES + J6_OTA_MSG_OVERHEAD) return 0;
  if (!host.serve) return 0;
  const std::vector<uint8_t> reply = reply_for(ota_get32(msg + 7), ota_get16(msg + 11));
  if (reply.empty()) return 0;
  if (host.query_first) {
    host.query_first = false;
    host.pending = reply;
    const uint8_t query[J6_OTA_MSG_OVERHEAD] = {0x00, 0x59, J6_OTA_MSG_IDENTITY, 0, 0, 0, 0xFF};
    deliver(pack({query, query + sizeof query}), ota_packed_length(sizeof query));
    return 0;
  }
  deliver(reply, static_cast<uint32_t>(reply.size()));
  return 0;
}
