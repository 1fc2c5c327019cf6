// The update link: 7-bit packing against a bit-by-bit reference, framing,
// and ota_read's validation, retries, time-outs and identity answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ota_bytes.h"
#include "ota_link.h"
#include "ota_platform.h"
#include "update_fake_host.h"

namespace {

using bytes = std::vector<uint8_t>;

// Reference packing: the message as a bit stream, least significant bit of
// each byte first, cut into 7-bit groups.
bytes reference_pack(const bytes& in) {
  bytes out;
  const size_t bits = in.size() * 8;
  for (size_t g = 0; g < bits; g += 7) {
    uint8_t v = 0;
    for (size_t b = 0; b < 7 && g + b < bits; ++b) v |= static_cast<uint8_t>(((in[(g + b) / 8] >> ((g + b) % 8)) & 1) << b);
    out.push_back(v);
  }
  return out;
}

bytes pattern(size_t n, uint32_t seed) {
  bytes v(n);
  for (auto& b : v) {
    seed = seed * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(seed >> 24);
  }
  return v;
}

bytes pack(const bytes& in) {
  bytes out(ota_packed_length(static_cast<uint32_t>(in.size())) + 1, 0xEE);
  out.resize(ota_pack7(in.data(), static_cast<uint32_t>(in.size()), out.data()));
  return out;
}

TEST(LinkPacking, KnownGroupsAndLengths) {
  EXPECT_EQ(pack({0x01, 0x02}), (bytes{0x01, 0x04, 0x00}));
  EXPECT_EQ(pack({0xFF}), (bytes{0x7F, 0x01}));
  EXPECT_EQ(pack(bytes(7, 0xFF)).size(), 8u);  // no partial group
  EXPECT_EQ(pack(bytes(8, 0xFF)).size(), 10u);
  EXPECT_EQ(pack(bytes(15, 0)).size(), 18u);   // a read request
  EXPECT_EQ(pack(bytes(34, 0)).size(), 39u);   // the identity answer
}

TEST(LinkPacking, MatchesReferenceAndRoundTrips) {
  for (size_t n = 0; n <= 640; ++n) {
    const bytes in = pattern(n, static_cast<uint32_t>(n));
    const bytes packed = pack(in);
    ASSERT_EQ(packed, reference_pack(in)) << "length " << n;
    for (uint8_t b : packed) ASSERT_LT(b, 0x80) << "length " << n;
    bytes out(640, 0);
    const uint32_t decoded = ota_unpack7(packed.data(), static_cast<uint32_t>(packed.size()), out.data(), 640);
    ASSERT_EQ(decoded, n);
    ASSERT_TRUE(std::equal(in.begin(), in.end(), out.begin())) << "length " << n;
  }
}

TEST(LinkPacking, UnpackIgnoresBitSevenAndDropsBeyondCapacity) {
  const bytes in = pattern(100, 7);
  bytes packed = pack(in);
  for (auto& b : packed) b |= 0x80;
  bytes out(60 + 8, 0xAA);  // guard tail after a 60-byte capacity
  EXPECT_EQ(ota_unpack7(packed.data(), static_cast<uint32_t>(packed.size()), out.data(), 60), 100u);
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 60, out.begin()));
  for (size_t i = 60; i < out.size(); ++i) EXPECT_EQ(out[i], 0xAA) << "guard byte " << i;
}

TEST(LinkFraming, SendMsgFramesTheMessage) {
  fake_host_reset();
  const bytes payload = {1, 2, 3, 250};
  ASSERT_EQ(ota_send_msg(0x42, payload.data(), 4), 0);
  const bytes& f = host.last_frame;
  ASSERT_EQ(f.size(), 2 + ota_packed_length(11));
  EXPECT_EQ(f.front(), 0xF0);
  EXPECT_EQ(f.back(), 0xF7);
  bytes msg(11);
  ASSERT_EQ(ota_unpack7(f.data() + 1, static_cast<uint32_t>(f.size() - 2), msg.data(), 11), 11u);
  EXPECT_EQ(msg, (bytes{0x00, 0x59, 0x42, 4, 0, 0, 1, 2, 3, 250, static_cast<uint8_t>(~(1 + 2 + 3 + 250))}));
}

TEST(LinkFraming, PayloadLimit) {
  fake_host_reset();
  const bytes payload(34, 0x11);
  EXPECT_EQ(ota_send_msg(0x30, payload.data(), 33), 0);
  EXPECT_EQ(ota_send_msg(0x30, payload.data(), 34), -1);
}

TEST(LinkFraming, TransportRefusalIsASendingFailure) {
  fake_host_reset(pattern(2048, 1));
  host.refuse_sends = true;
  const uint8_t payload[1] = {0};
  EXPECT_EQ(ota_send_msg(0x30, payload, 1), -1);
  uint8_t buf[4];
  EXPECT_EQ(ota_read(0, buf, 4), -1);
  EXPECT_EQ(ms, 0u);  // failed at the first send, before any poll
}

TEST(LinkRead, GoAheadAddressIsAnOrdinaryRequest) {
  fake_host_reset();
  uint8_t buf[8];
  EXPECT_EQ(ota_read(J6_OTA_GO_AHEAD_ADDRESS, buf, 8), -1);  // this host has no answer for it
  bytes msg(15);
  ASSERT_EQ(ota_unpack7(host.last_frame.data() + 1, static_cast<uint32_t>(host.last_frame.size() - 2), msg.data(), 15), 15u);
  EXPECT_EQ(msg, (bytes{0x00, 0x59, 0x30, 8, 0, 0, 0x00, 0x00, 0x00, 0x00, 0xE0, 8, 0, 0x00, static_cast<uint8_t>(~0xE8)}));
}

TEST(LinkRead, AnsweredReadCostsOneTick) {
  fake_host_reset(pattern(2048, 1));
  uint8_t buf[512];
  ASSERT_EQ(ota_read(512, buf, 512), 0);
  EXPECT_TRUE(std::equal(buf, buf + 512, host.container.begin() + 512));
  EXPECT_EQ(ms, 1u);
  EXPECT_EQ(response_len, 0u);
}

TEST(LinkRead, RefusesBadLengthsWithoutSending) {
  fake_host_reset(pattern(2048, 1));
  uint8_t buf[513];
  EXPECT_EQ(ota_read(0, buf, 0), -1);
  EXPECT_EQ(ota_read(0, buf, 513), -1);
  EXPECT_EQ(host.read_requests, 0u);
}

TEST(LinkRead, OffByOneBitChecksumTimesOutAfterThreeAttempts) {
  fake_host_reset(pattern(2048, 1));
  host.checksum_xor = 0x01;
  uint8_t buf[16];
  EXPECT_EQ(ota_read(0, buf, 16), -1);
  EXPECT_EQ(ms, 15000u);
  EXPECT_EQ(host.read_requests, 3u);
}

TEST(LinkRead, WrongEchoedOffsetIsIgnored) {
  fake_host_reset(pattern(2048, 1));
  host.offset_delta = 1;  // echoes 513 for 512
  uint8_t buf[16];
  EXPECT_EQ(ota_read(512, buf, 16), -1);
  EXPECT_EQ(ms, 15000u);
}

TEST(LinkRead, IdentityQueryIsAnsweredAndTheReadCompletes) {
  fake_host_reset(pattern(2048, 1));
  host.query_first = true;
  uint8_t buf[32];
  ASSERT_EQ(ota_read(100, buf, 32), 0);
  EXPECT_TRUE(std::equal(buf, buf + 32, host.container.begin() + 100));
  EXPECT_EQ(host.identity_answers, 1u);
  bytes expected(27, 0);
  const std::string id = "TZ-2_481026";
  std::copy(id.begin(), id.end(), expected.begin());
  EXPECT_EQ(host.last_identity_payload, expected);
  EXPECT_EQ(host.read_requests, 1u);  // answered within the same attempt
}

TEST(LinkRead, CancelledReadsFailOnceTheClockPassesFifty) {
  fake_host_reset(pattern(2048, 1));
  cancelled = 1;
  uint8_t buf[4];
  uint32_t good = 0;
  while (ota_read(0, buf, 4) == 0) ++good;
  EXPECT_EQ(good, 50u);  // the 50th read's poll brought the clock to 50
  EXPECT_EQ(ms, 51u);
  const uint32_t sent = host.read_requests;
  EXPECT_EQ(ota_read(0, buf, 4), -1);
  EXPECT_EQ(host.read_requests, sent);  // refused before sending
}

TEST(LinkRead, DeadlineEndsTheRead) {
  fake_host_reset(pattern(2048, 1));
  host.serve = false;
  ota_deadline = 100;
  uint8_t buf[4];
  EXPECT_EQ(ota_read(0, buf, 4), -1);
  EXPECT_EQ(ms, 100u);
  EXPECT_EQ(ota_read(0, buf, 4), -1);
  EXPECT_EQ(ms, 100u);
  EXPECT_EQ(host.read_requests, 1u);
}

TEST(LinkRead, DeadlineComparesAcrossClockWrap) {
  fake_host_reset(pattern(2048, 1));
  ms = 0xFFFFFFF0u;
  ota_deadline = 0x10;  // 32 ticks ahead, across the wrap
  uint8_t buf[4];
  EXPECT_EQ(ota_read(0, buf, 4), 0);
  host.serve = false;
  EXPECT_EQ(ota_read(0, buf, 4), -1);
  EXPECT_EQ(ms, 0x10u);
}

// ---- Replies judged one by one ------------------------------------------

struct reply_spec {
  uint8_t code = 0x30;
  uint32_t offset = 512, length = 4;
  int32_t payload_len_delta = 0;   // lie in the 24-bit payload length field
  int32_t extra_data = 0;          // more or fewer data bytes than asked
  uint8_t prefix1 = 0x59;
  uint8_t checksum_xor = 0;
};

bytes data_for(uint32_t n) { return pattern(n, 99); }

bytes reply_msg(const reply_spec& r) {
  const uint32_t data = static_cast<uint32_t>(static_cast<int32_t>(r.length) + r.extra_data);
  bytes payload(8 + data, 0);
  ota_put_le(payload.data() + 1, r.offset, 4);
  ota_put_le(payload.data() + 5, r.length, 3);
  const bytes d = data_for(data);
  std::copy(d.begin(), d.end(), payload.begin() + 8);
  bytes msg(payload.size() + 7);
  ota_msg_build(msg.data(), static_cast<uint32_t>(msg.size()), r.code, payload.data(), static_cast<uint32_t>(payload.size()));
  msg[1] = r.prefix1;
  ota_put_le(msg.data() + 3, static_cast<uint32_t>(static_cast<int32_t>(payload.size()) + r.payload_len_delta), 3);
  msg.back() ^= r.checksum_xor;
  return msg;
}

bytes query_msg(uint8_t checksum) { return {0x00, 0x59, 0x11, 0, 0, 0, checksum}; }

struct script_case {
  const char* name;
  std::vector<bytes> messages;  // delivered one per device transmission
  int rc;
  uint32_t identity_answers;
  uint32_t claimed_len_delta = 0;  // response_len claims this many bytes more
};

TEST(LinkRead, RepliesAreAcceptedOnlyWhenEveryFieldMatches) {
  const script_case cases[] = {
      {"exact reply", {reply_msg({})}, 0, 0},
      {"code 0x31", {reply_msg({.code = 0x31})}, -1, 0},
      {"offset echo 513", {reply_msg({.offset = 513})}, -1, 0},
      {"length echo 5", {reply_msg({.length = 5, .extra_data = -1})}, -1, 0},
      {"length echo 0x010004: its top byte counts", {reply_msg({.length = 0x10004, .extra_data = -0x10000})}, -1, 0},
      {"one data byte more", {reply_msg({.extra_data = 1})}, -1, 0},
      {"payload length field one short", {reply_msg({.payload_len_delta = -1})}, -1, 0},
      {"prefix 0x00 0x58", {reply_msg({.prefix1 = 0x58})}, -1, 0},
      {"checksum off by one bit", {reply_msg({.checksum_xor = 0x80})}, -1, 0},
      {"query with checksum 0xFE is not answered", {query_msg(0xFE)}, -1, 0},
      {"query answered, then the reply", {query_msg(0xFF), reply_msg({})}, 0, 1},
      {"reply for an earlier request, then the right one", {reply_msg({.offset = 0}), reply_msg({})}, 0, 0},
      {"payload length field far too large", {reply_msg({.payload_len_delta = 0x10000})}, -1, 0},
      {"count beyond the receive buffer", {reply_msg({})}, -1, 0, 700},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_host_reset();
    for (const bytes& m : c.messages) {
      const bytes packed = pack(m);
      host.script.emplace_back(packed, static_cast<uint32_t>(packed.size()) + c.claimed_len_delta);
    }
    uint8_t buf[4] = {};
    EXPECT_EQ(ota_read(512, buf, 4), c.rc);
    EXPECT_EQ(host.identity_answers, c.identity_answers);
    if (c.rc == 0) {
      const bytes d = data_for(4);
      EXPECT_TRUE(std::equal(d.begin(), d.end(), buf));
    } else {
      EXPECT_EQ(ms, 15000u);
    }
    EXPECT_EQ(response_len, 0u);
  }
}

}  // namespace
