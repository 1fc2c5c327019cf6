// Seed maker for the fuzz harnesses.
//   make_seeds link DIR          seed inputs for fuzz_link: valid replies, an
//                                identity query before the reply, and replies
//                                wrong in one field each
//   make_seeds sparse IMAGE OUT  an application image in fuzz_layout's sparse
//                                form (see sparse_image.h), 0xFF runs left out
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ota_link.h"
#include "sparse_image.h"

namespace {

using bytes = std::vector<uint8_t>;

// Appends the low n bytes of v, least significant first, and drops anything above them: 513 with n
// = 4 gives 01 02 00 00.
void le(bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Builds the plain message first, since its full size, payload plus overhead, decides how long the
// packed form is; both buffers are sized before they are filled.
bytes packed_msg(uint8_t code, const bytes& payload) {
  bytes msg(payload.size() + J6_OTA_MSG_OVERHEAD);
  ota_msg_build(msg.data(), static_cast<uint32_t>(msg.size()), code, payload.data(), static_cast<uint32_t>(payload.size()));
  bytes out(ota_packed_length(static_cast<uint32_t>(msg.size())));
  ota_pack7(msg.data(), static_cast<uint32_t>(msg.size()), out.data());
  return out;
}

// The echoed offset and length are separate from the real ones so that a reply can contradict its
// request while its data stays well formed. The data steps by 13 modulo 256, so a shifted copy
// shows: offset 512 gives 0, 13, 26, 39.
bytes reply(uint32_t offset, uint32_t length, uint32_t echo_offset, uint32_t echo_length) {
  bytes p = {0};
  le(p, echo_offset, 4);
  le(p, echo_length, 3);
  for (uint32_t i = 0; i < length; ++i) p.push_back(static_cast<uint8_t>(i * 13 + offset));
  return packed_msg(J6_OTA_MSG_READ, p);
}

// Seed layout: offset, length - 1, flags, then [count][bytes] deliveries.
bytes seed(uint32_t offset, uint32_t length, uint8_t flags, const std::vector<bytes>& deliveries) {
  bytes s;
  le(s, offset, 4);
  // The harness takes this field modulo 512 and adds 1, so length must be 1 to 512: 512 is stored
  // as 511 and read back as 512.
  le(s, length - 1, 2);
  s.push_back(flags);
  for (const bytes& d : deliveries) {
    le(s, static_cast<uint32_t>(d.size()), 2);
    s.insert(s.end(), d.begin(), d.end());
  }
  return s;
}

}  // namespace

int write_link_seeds(const std::string& dir) {
  const bytes query = packed_msg(J6_OTA_MSG_IDENTITY, {});
  // Flag 1 starts the read cancelled and flag 2 sets a deadline. In wrong_length the header claims
  // 9 bytes but 8 follow.
  const std::vector<std::pair<std::string, bytes>> seeds = {
      {"reply_4", seed(512, 4, 0, {reply(512, 4, 512, 4)})},
      {"reply_512", seed(1024, 512, 0, {reply(1024, 512, 1024, 512)})},
      {"query_then_reply", seed(0, 16, 0, {query, reply(0, 16, 0, 16)})},
      {"wrong_offset_then_reply", seed(512, 8, 0, {reply(512, 8, 513, 8), reply(512, 8, 512, 8)})},
      {"wrong_length", seed(512, 8, 0, {reply(512, 8, 512, 9)})},
      {"go_ahead_cancelled", seed(0xE0000000, 8, 1, {reply(0xE0000000, 8, 0xE0000000, 8)})},
      {"deadline", seed(64, 32, 2, {query, query, reply(64, 32, 64, 32)})},
  };
  for (const auto& [name, data] : seeds) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  }
  return 0;
}

int write_sparse(const std::string& image_path, const std::string& out_path) {
  std::ifstream in(image_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", image_path.c_str());
    return 1;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const bytes image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const bytes sparse = sparse_image_encode(image);
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // return.
  std::ofstream(out_path, std::ios::binary).write(reinterpret_cast<const char*>(sparse.data()), static_cast<std::streamsize>(sparse.size()));
  return 0;
}

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "link") return write_link_seeds(a[1]);
  if (a.size() == 3 && a[0] == "sparse") return write_sparse(a[1], a[2]);
  std::fprintf(stderr, "usage: %s link DIR | sparse IMAGE OUT\n", argv[0]);
  return 2;
}
