// Fuzzes the link's receive path: one ota_read whose replies are whatever
// the input says, judged against the independent model of the reply rules.
//
// Input: offset (4 bytes LE), length (2 bytes LE, taken modulo 512, plus 1),
// flags (1 byte: bit 0 cancelled, bit 1 a deadline at ms 7000), then up to 8
// deliveries of [claimed count: 2 bytes LE][up to min(count, 700) bytes],
// one per device transmission (request or identity answer).
#include <cstddef>
#include <algorithm>
#include <cstdint>

#include "ota_link.h"
#include "ota_model.h"
#include "ota_platform.h"
#include "update_fake_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  const uint32_t offset = model::le(data, 4);
  const uint32_t length = model::le(data + 4, 2) % 512 + 1;
  const uint8_t flags = data[6];
  fake_host_reset();
  cancelled = flags & 1u;
  if (flags & 2u) ota_deadline = 7000;

  struct delivery {
    std::vector<uint8_t> bytes;
    uint32_t claimed;
  };
  std::vector<delivery> script;
  for (size_t at = 7; at + 2 <= size && script.size() < 8;) {
    const uint32_t claimed = model::le(data + at, 2);
    at += 2;
    // What the input lacks of a delivery is zero, so the model sees exactly
    // the bytes the receive buffer holds.
    const size_t want = std::min<size_t>(claimed, J6_OTA_RESPONSE_BYTES);
    const size_t take = std::min(want, size - at);
    delivery d{{data + at, data + at + take}, claimed};
    d.bytes.resize(want, 0);
    script.push_back(std::move(d));
    at += take;
  }
  for (const auto& d : script) host.script.emplace_back(d.bytes, d.claimed);

  uint8_t buffer[512 + 16];
  for (auto& b : buffer) b = 0xA5;
  const int rc = ota_read(offset, buffer, length);

  // Every delivery but the last was consumed; the last one too unless it
  // still waits in the receive buffer.  A count of 0 delivers nothing.
  const size_t delivered = script.size() - host.script.size();
  size_t consumed = delivered;
  if (delivered > 0 && response_len != 0) --consumed;

  size_t answers = 0, queries = 0;
  for (size_t i = 0; i < consumed; ++i) {
    const delivery& d = script[i];
    if (d.claimed == 0) continue;
    model::reply verdict = model::reply::ignored;
    if (d.claimed <= J6_OTA_RESPONSE_BYTES) {
      verdict = model::judge(model::unpack(d.bytes.data(), d.bytes.size()), offset, length);
    }
    if (verdict == model::reply::identity_query) ++queries;
    if (verdict == model::reply::answer) {
      ++answers;
      model::require(rc == 0 && i + 1 == consumed);  // the first answer ends the read
      const auto m = model::unpack(d.bytes.data(), d.bytes.size());
      // The answer's data follows its 14 header bytes.  Compared byte by
      // byte after the size check: GCC 12 at -O1 takes std::equal's memcmp
      // over the vector for a read of an empty object (-Wstringop-overread).
      model::require(m.size() >= 14 + size_t{length});
      for (uint32_t k = 0; k < length; ++k) model::require(buffer[k] == m[14 + k]);
    }
  }
  if (rc == 0) model::require(answers == 1);
  for (size_t i = length; i < sizeof buffer; ++i) model::require(buffer[i] == 0xA5);  // nothing past the request
  if (rc != 0) for (auto b : buffer) model::require(b == 0xA5);  // a failed read writes nothing
  model::require(host.identity_answers == queries);
  model::require(host.read_requests >= 1 && host.read_requests <= 3);
  return 0;
}
