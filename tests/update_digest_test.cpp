// SHA-256 against the vectors published with the standard, and chunking
// independence: any split of a message gives the digest of the whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "native_digest.h"

namespace {

std::string hex(const uint8_t* d) {
  std::string s;
  char b[3];
  for (uint32_t i = 0; i < KEST_SHA256_BYTES; ++i) {
    std::snprintf(b, sizeof b, "%02x", d[i]);
    s += b;
  }
  return s;
}

// Digest of `msg` added in pieces of `chunk` bytes (0 = all at once).
std::string digest(const std::vector<uint8_t>& msg, size_t chunk = 0) {
  kest_sha256_ctx ctx;
  kest_sha256_init(&ctx);
  if (chunk == 0) chunk = msg.size() + 1;
  for (size_t at = 0; at < msg.size(); at += chunk) {
    kest_sha256_add(&ctx, msg.data() + at, static_cast<uint32_t>(std::min(chunk, msg.size() - at)));
  }
  uint8_t out[KEST_SHA256_BYTES];
  kest_sha256_end(&ctx, out);
  return hex(out);
}

std::vector<uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

struct vector_case {
  std::string message;
  const char* expected;
};

TEST(Sha256, PublishedVectors) {
  const vector_case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // 55 bytes need one final block, 56 need two.
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) EXPECT_EQ(digest(bytes(c.message)), c.expected) << "message length " << c.message.size();
}

TEST(Sha256, ZeroLengthAddChangesNothing) {
  kest_sha256_ctx ctx;
  kest_sha256_init(&ctx);
  const uint8_t abc[] = {'a', 'b', 'c'};
  kest_sha256_add(&ctx, abc, 2);
  kest_sha256_add(&ctx, nullptr, 0);
  kest_sha256_add(&ctx, abc + 2, 1);
  uint8_t out[KEST_SHA256_BYTES];
  kest_sha256_end(&ctx, out);
  EXPECT_EQ(hex(out), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, EveryChunkSizeGivesTheWholeDigest) {
  std::vector<uint8_t> msg(1000);
  for (size_t i = 0; i < msg.size(); ++i) msg[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::string whole = "1e9bc38cbf860b9ec31918b065f9b52476c549a782e0e7990bed8ce3868d2371";
  ASSERT_EQ(digest(msg), whole);
  for (size_t chunk = 1; chunk <= msg.size(); ++chunk) ASSERT_EQ(digest(msg, chunk), whole) << "chunk " << chunk;
}

TEST(Sha256, EveryTwoPieceSplitOfTheLongVector) {
  const auto msg = bytes(
      "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu");
  for (size_t cut = 0; cut <= msg.size(); ++cut) {
    kest_sha256_ctx ctx;
    kest_sha256_init(&ctx);
    kest_sha256_add(&ctx, msg.data(), static_cast<uint32_t>(cut));
    kest_sha256_add(&ctx, msg.data() + cut, static_cast<uint32_t>(msg.size() - cut));
    uint8_t out[KEST_SHA256_BYTES];
    kest_sha256_end(&ctx, out);
    ASSERT_EQ(hex(out), "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1") << "cut at " << cut;
  }
}

}  // namespace
