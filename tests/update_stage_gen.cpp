#include "update_stage_gen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ota_emu.h"
#include "trusted_loader.h"
#include "update_run_stage.h"
#include "xorshift32.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint32_t garbage_body_bytes = 5000;

const char* const tag_names[J6_GEN_TAGS] = {"current", "previous", "legacy", "foreign",
                                            "erased", "part-current", "part-legacy", "garbage"};
const char* const header_names[J6_GEN_HEADERS] = {"valid", "crc-broken", "erased", "garbage"};
const char* const body_names[J6_GEN_BODIES] = {"builtin",      "tagged-9000",    "known",        "untagged-5000",
                                               "tagged-9000-cut", "builtin-cut", "known-cut", "builtin-last-byte",
                                               "erased",       "garbage"};
const char* const commit_names[J6_GEN_COMMITS] = {"own", "foreign-loader", "erased", "third-erased", "first-40",
                                                  "byte2-0C", "ota-TZ-3_001", "xyz-AB-9_001", "garbage",
                                                  "tail-garbage"};

// The loader body of a packer-made container.
bytes packed_body(const std::vector<std::string>& args) {
  ota_pack_result r;
  std::string error;
  if (!rig_pack_container(args, &r, &error)) {
    std::fprintf(stderr, "stage generator: packer refused %s: %s\n", args.empty() ? "" : args[0].c_str(), error.c_str());
    std::abort();
  }
  const uint8_t* loader = r.container.data() + r.loader_offset;
  return bytes(loader + J6_STAGE_HEADER_BYTES, loader + r.loader_length);
}

struct bodies {
  bytes builtin{j6_trusted_loader, j6_trusted_loader + J6_TRUSTED_LOADER_BYTES};
  bytes tagged_9000 = packed_body({"--loader-size", "9000", "--app-size", "4096"});
  bytes known = packed_body({"--seed", "2", "--app-size", "90000", "--loader-size", "5000"});
  bytes untagged_5000 = packed_body({"--no-loader-tag", "--loader-size", "5000", "--app-size", "4096"});
};
const bodies& loaders() {
  static const bodies b;
  return b;
}

struct random_bytes {
  uint32_t x;
  random_bytes(uint32_t seed, uint32_t slot) : x(seed * 0x9E3779B9u + slot * 0x85EBCA6Bu + 0x27D4EB2Fu) {
    if (x == 0) x = 1;
  }
  uint8_t next() { return static_cast<uint8_t>(xorshift32(x) >> 11); }
  void fill(uint8_t* p, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) p[i] = next();
  }
};

// `tag` with some of the bits it clears raised, at least one.
void part_of(const uint8_t* tag, random_bytes& r) {
  uint8_t* t = stage_at(J6_OWNER_AT);
  bool raised = false;
  for (uint32_t i = 0; i < J6_OWNER_BYTES; ++i) {
    t[i] = static_cast<uint8_t>(tag[i] | (r.next() & r.next()));
    raised = raised || t[i] != tag[i];
  }
  if (!raised) t[J6_OWNER_BYTES - 1] = static_cast<uint8_t>(tag[J6_OWNER_BYTES - 1] | 0x01);
}

void write_tag(const gen_stage& g) {
  random_bytes r(g.seed, 1);
  uint8_t* t = stage_at(J6_OWNER_AT);
  switch (g.tag) {
    case GEN_TAG_CURRENT: std::memcpy(t, kest_ota_owner, J6_OWNER_BYTES); break;
    case GEN_TAG_PREVIOUS: std::memcpy(t, kest_ota_old_owner, J6_OWNER_BYTES); break;
    case GEN_TAG_LEGACY: std::memcpy(t, j6_legacy_torvex_owner, J6_OWNER_BYTES); break;
    case GEN_TAG_FOREIGN: std::memcpy(t, "FOREIGN-OTA-STAG", J6_OWNER_BYTES); break;
    case GEN_TAG_ERASED: break;
    case GEN_TAG_PART_CURRENT: part_of(kest_ota_owner, r); break;
    case GEN_TAG_PART_LEGACY: part_of(j6_legacy_torvex_owner, r); break;
    default: r.fill(t, J6_OWNER_BYTES); break;
  }
}

// Writes the body; answers the staged length a valid header names.
uint32_t write_body(const gen_stage& g) {
  const bodies& b = loaders();
  const bytes* source = nullptr;
  switch (g.body) {
    case GEN_BODY_BUILTIN:
    case GEN_BODY_BUILTIN_CUT:
    case GEN_BODY_BUILTIN_LAST_BYTE: source = &b.builtin; break;
    case GEN_BODY_TAGGED_9000:
    case GEN_BODY_TAGGED_9000_CUT: source = &b.tagged_9000; break;
    case GEN_BODY_KNOWN:
    case GEN_BODY_KNOWN_CUT: source = &b.known; break;
    case GEN_BODY_UNTAGGED_5000: source = &b.untagged_5000; break;
    case GEN_BODY_ERASED: return J6_STAGE_HEADER_BYTES + J6_TRUSTED_LOADER_BYTES;
    default: {
      random_bytes r(g.seed, 2);
      r.fill(stage_at(J6_STAGE_BODY_AT), garbage_body_bytes);
      return J6_STAGE_HEADER_BYTES + garbage_body_bytes;
    }
  }
  const uint32_t n = static_cast<uint32_t>(source->size());
  std::memcpy(stage_at(J6_STAGE_BODY_AT), source->data(), n);
  const uint32_t end = J6_STAGE_BODY_AT + n;
  if (g.body == GEN_BODY_BUILTIN_CUT || g.body == GEN_BODY_TAGGED_9000_CUT || g.body == GEN_BODY_KNOWN_CUT) {
    const uint32_t sector_1 = J6_STAGE_BASE + J6_STAGE_SECTOR_BYTES;
    if (end > sector_1) std::memset(stage_at(sector_1), 0xFF, end - sector_1);
  }
  if (g.body == GEN_BODY_BUILTIN_LAST_BYTE) *stage_at(end - 1) ^= 0x01;
  return J6_STAGE_HEADER_BYTES + n;
}

void write_header(const gen_stage& g, uint32_t staged_length) {
  uint8_t* h = stage_at(J6_STAGE_HEADER_AT);
  switch (g.header) {
    case GEN_HEADER_VALID: j6_stage_header_build(h, staged_length); break;
    case GEN_HEADER_CRC_BROKEN:
      j6_stage_header_build(h, staged_length);
      h[0] ^= 0x01;
      break;
    case GEN_HEADER_ERASED: break;
    default: random_bytes(g.seed, 3).fill(h, J6_STAGE_HEADER_BYTES); break;
  }
}

void write_commit(const gen_stage& g) {
  uint8_t* c = stage_at(J6_COMMIT_AT);
  random_bytes r(g.seed, 4);
  switch (g.commit) {
    case GEN_COMMIT_OWN: j6_commit_record_build(c, J6_IDENTITY_OWN); break;
    case GEN_COMMIT_FOREIGN_LOADER: j6_commit_record_build(c, J6_IDENTITY_FOREIGN); break;
    case GEN_COMMIT_ERASED: break;
    case GEN_COMMIT_THIRD_ERASED:
      j6_commit_record_build(c, J6_IDENTITY_OWN);
      for (uint32_t i = 0; i < J6_COMMIT_BYTES; i += 3) c[i] = 0xFF;
      break;
    case GEN_COMMIT_FIRST_40:
      j6_commit_record_build(c, J6_IDENTITY_OWN);
      std::memset(c + 40, 0xFF, J6_COMMIT_BYTES - 40);
      break;
    case GEN_COMMIT_BYTE2_0C:
      j6_commit_record_build(c, J6_IDENTITY_FOREIGN);
      c[2] = 0x0C;
      break;
    case GEN_COMMIT_TZ3: j6_commit_record_build(c, "ota-TZ-3_001"); break;
    case GEN_COMMIT_XYZ: j6_commit_record_build(c, "xyz-AB-9_001"); break;
    case GEN_COMMIT_GARBAGE: r.fill(c, J6_COMMIT_BYTES); break;
    default:
      j6_commit_record_build(c, J6_IDENTITY_OWN);
      r.fill(c + J6_COMMIT_CRC_END, J6_COMMIT_BYTES - J6_COMMIT_CRC_END);
      break;
  }
}

bool number(const std::string& text, uint32_t limit, uint32_t* out) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (v >= limit) return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

gen_stage gen_stage_at(uint32_t index, uint32_t seed) {
  gen_stage g;
  g.commit = index % J6_GEN_COMMITS;
  index /= J6_GEN_COMMITS;
  g.body = index % J6_GEN_BODIES;
  index /= J6_GEN_BODIES;
  g.header = index % J6_GEN_HEADERS;
  g.tag = index / J6_GEN_HEADERS % J6_GEN_TAGS;
  g.seed = seed;
  return g;
}

uint32_t gen_stage_index(const gen_stage& g) {
  return ((g.tag * J6_GEN_HEADERS + g.header) * J6_GEN_BODIES + g.body) * J6_GEN_COMMITS + g.commit;
}

gen_stage gen_stage_draw(uint32_t& x) {
  const uint32_t index = xorshift32(x) % J6_GEN_CLASSES;
  return gen_stage_at(index, xorshift32(x) % 1000000 + 1);
}

void gen_write_stage(const gen_stage& g) {
  std::memset(stage, 0xFF, J6_STAGE_BYTES);
  write_tag(g);
  write_header(g, write_body(g));
  write_commit(g);
}

std::string gen_stage_name(const gen_stage& g) {
  char text[64];
  std::snprintf(text, sizeof text, "gen-%u-%u-%u-%u-%u", g.tag, g.header, g.body, g.commit, g.seed);
  return text;
}

bool gen_stage_parse(const std::string& name, gen_stage* g) {
  if (name.rfind("gen-", 0) != 0) return false;
  std::vector<std::string> f;
  size_t from = 4;
  for (size_t at; (at = name.find('-', from)) != std::string::npos; from = at + 1) f.push_back(name.substr(from, at - from));
  f.push_back(name.substr(from));
  return f.size() == 5 && number(f[0], J6_GEN_TAGS, &g->tag) && number(f[1], J6_GEN_HEADERS, &g->header) &&
         number(f[2], J6_GEN_BODIES, &g->body) && number(f[3], J6_GEN_COMMITS, &g->commit) &&
         number(f[4], 0xFFFFFFFFu, &g->seed);
}

std::string gen_stage_describe(const gen_stage& g) {
  return std::string("tag ") + tag_names[g.tag] + ", header " + header_names[g.header] + ", body " +
         body_names[g.body] + ", commit " + commit_names[g.commit];
}
