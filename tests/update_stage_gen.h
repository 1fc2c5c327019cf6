// Stage images drawn slot by slot from classes of what each slot of a stage
// can hold: the stages this family's releases, other owners, torn writes
// and stray bits leave behind.  Free of GoogleTest: the claim tests, the
// sweeps and the run fuzzer start from the same images.
//
//   owner tag  current, previous, legacy, foreign, erased, a bit-level part
//              of the current tag, of the legacy tag (bits raised that the
//              tag clears, as a torn program leaves), garbage
//   header     valid (naming the body's length), CRC broken, erased, garbage
//   body       built-in loader, a tagged 9000-byte loader, the known
//              release's loader, an untagged 5000-byte loader, the tagged,
//              built-in and known loaders with sectors 1 and up erased, the
//              built-in loader with its last byte changed, erased, garbage
//   commit     valid naming either identity of this family, erased, every
//              third byte erased, only the first 40 bytes, byte 2 = 0x0C,
//              a valid record of another identity ("ota-TZ-3_001" or
//              "xyz-AB-9_001"), garbage, valid with bytes 80..111 garbage
// Garbage and the raised bits come from the stage's seed.
#pragma once

#include <cstdint>
#include <string>

inline constexpr uint32_t J6_GEN_TAGS = 8;
inline constexpr uint32_t J6_GEN_HEADERS = 4;
inline constexpr uint32_t J6_GEN_BODIES = 10;
inline constexpr uint32_t J6_GEN_COMMITS = 10;
inline constexpr uint32_t J6_GEN_CLASSES = J6_GEN_TAGS * J6_GEN_HEADERS * J6_GEN_BODIES * J6_GEN_COMMITS;

// Class numbers the tests name.
enum : uint32_t { GEN_TAG_CURRENT, GEN_TAG_PREVIOUS, GEN_TAG_LEGACY, GEN_TAG_FOREIGN, GEN_TAG_ERASED,
                  GEN_TAG_PART_CURRENT, GEN_TAG_PART_LEGACY, GEN_TAG_GARBAGE };
enum : uint32_t { GEN_HEADER_VALID, GEN_HEADER_CRC_BROKEN, GEN_HEADER_ERASED, GEN_HEADER_GARBAGE };
enum : uint32_t { GEN_BODY_BUILTIN, GEN_BODY_TAGGED_9000, GEN_BODY_KNOWN, GEN_BODY_UNTAGGED_5000,
                  GEN_BODY_TAGGED_9000_CUT, GEN_BODY_BUILTIN_CUT, GEN_BODY_KNOWN_CUT, GEN_BODY_BUILTIN_LAST_BYTE,
                  GEN_BODY_ERASED, GEN_BODY_GARBAGE };
enum : uint32_t { GEN_COMMIT_OWN, GEN_COMMIT_FOREIGN_LOADER, GEN_COMMIT_ERASED, GEN_COMMIT_THIRD_ERASED,
                  GEN_COMMIT_FIRST_40, GEN_COMMIT_BYTE2_0C, GEN_COMMIT_TZ3, GEN_COMMIT_XYZ, GEN_COMMIT_GARBAGE,
                  GEN_COMMIT_TAIL_GARBAGE };

struct gen_stage {
  uint32_t tag = 0, header = 0, body = 0, commit = 0;
  uint32_t seed = 1;
};

// Class combination number `index` (0..J6_GEN_CLASSES-1; the commit class
// varies fastest, then body, header, tag) with `seed`.
gen_stage gen_stage_at(uint32_t index, uint32_t seed);
uint32_t gen_stage_index(const gen_stage& g);
// Every class drawn from `x` (a xorshift32 state), and a seed.
gen_stage gen_stage_draw(uint32_t& x);

// Erases the emulated stage and writes `g` into it.
void gen_write_stage(const gen_stage& g);

// "gen-TAG-HEADER-BODY-COMMIT-SEED" with the class numbers, and back; the
// class names for reports.
std::string gen_stage_name(const gen_stage& g);
bool gen_stage_parse(const std::string& name, gen_stage* g);
std::string gen_stage_describe(const gen_stage& g);
