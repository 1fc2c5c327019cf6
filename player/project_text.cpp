/*
 * Converts a project record to text and back through one table that gives each line its name,
 * kind, byte offset and range. Printing walks that table over the record's raw bytes. Parsing
 * starts from the power-on record, overwrites the bytes the text names, then applies the zone
 * rule, recomputes the checksum and runs the fault check on the result. The zone rule is shared by
 * the parser and the fault check, so both refuse a zone for the same reason. Table positions
 * matter too: the parser remembers by index on which line a field was given.
 */
#include "project_text.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Picks how a field is printed, read and checked. The magic, version and checksum span four bytes,
// the other kinds one. Zone bytes have kinds of their own because their limits depend on the
// zone's role, which a single range cannot express.
enum class field_kind : uint8_t { magic, version, byte, zone, zone_octave, checksum };

// One line of the text form. For the magic, version and checksum lo and hi are just 0, since those
// kinds never reach in_range.
struct field {
  std::string name;
  field_kind kind;
  size_t offset;
  uint8_t lo, hi;
  bool or_zero;  // the speed percentages: 0 (built-in) or lo..hi
};

// A row that fields() copies into a field of kind byte.
struct setting {
  const char* name;
  size_t offset;
  uint8_t lo, hi;
  bool or_zero;
};

// The single-byte settings at offsets 86..119, in record order, with the
// ranges a valid record allows.
const setting kSettings[] = {
    {"root", offsetof(j6_project, root), 0, 11, false},
    {"scale", offsetof(j6_project, scale), 0, J6_SCALES - 1, false},
    {"quantize", offsetof(j6_project, quantize), 0, 1, false},
    {"extra_flag", offsetof(j6_project, extra_flag), 0, 1, false},
    {"rotor_fast", offsetof(j6_project, rotor_fast), 0, 1, false},
    {"rotor_on", offsetof(j6_project, rotor_on), 0, 1, false},
    {"drive", offsetof(j6_project, drive), 0, 100, false},
    {"click", offsetof(j6_project, click), 0, 100, false},
    {"leakage", offsetof(j6_project, leakage), 0, 100, false},
    {"percussion_on", offsetof(j6_project, percussion_on), 0, 1, false},
    {"percussion_harmonic", offsetof(j6_project, percussion_harmonic), 2, 3, false},
    {"vibrato_mode", offsetof(j6_project, vibrato_mode), 0, 6, false},
    {"vibrato_depth", offsetof(j6_project, vibrato_depth), 0, 100, false},
    {"rotor_depth", offsetof(j6_project, rotor_depth), 0, 100, false},
    {"rotor_mix", offsetof(j6_project, rotor_mix), 0, 100, false},
    {"rock", offsetof(j6_project, rock), 0, 1, false},
    {"gain", offsetof(j6_project, gain), 0, 100, false},
    {"tone", offsetof(j6_project, tone), 0, 100, false},
    {"cabinet", offsetof(j6_project, cabinet), 0, 100, false},
    {"rotor_slow_pct", offsetof(j6_project, rotor_slow_pct), 50, 150, true},
    {"rotor_fast_pct", offsetof(j6_project, rotor_fast_pct), 50, 150, true},
    {"drum_speed_pct", offsetof(j6_project, drum_speed_pct), 50, 150, true},
    {"delay_mix", offsetof(j6_project, delay_mix), 0, 100, false},
    {"delay_time", offsetof(j6_project, delay_time), 0, 100, false},
    {"delay_feedback", offsetof(j6_project, delay_feedback), 0, 90, false},
    {"delay_tone", offsetof(j6_project, delay_tone), 0, 100, false},
    {"reverb_type", offsetof(j6_project, reverb_type), 0, 4, false},
    {"reverb_mix", offsetof(j6_project, reverb_mix), 0, 100, false},
    {"reverb_decay", offsetof(j6_project, reverb_decay), 0, 100, false},
    {"reverb_damp", offsetof(j6_project, reverb_damp), 0, 100, false},
    {"octave", offsetof(j6_project, octave), 0, 8, false},
    {"extra_mode", offsetof(j6_project, extra_mode), 0, 2, false},
    {"chord_switch", offsetof(j6_project, chord_switch), 0, 2, false},
    {"osc_mode", offsetof(j6_project, osc_mode), 0, 1, false},
};
// Each setting is one byte, so the rows must number the bytes from root up to the checksum: 120 -
// 86 = 34. A setting added to the record without a row stops the build. Only the count is
// compared; order and ranges have to be kept right by hand.
static_assert(sizeof kSettings / sizeof kSettings[0] == offsetof(j6_project, checksum) - offsetof(j6_project, root));

constexpr const char* kBankNames[] = {"upper", "lower", "pedal"};
// In the member order of j6_zone, because the position here doubles as the byte offset inside a
// zone.
constexpr const char* kZoneFields[] = {"lo_key", "hi_key", "role", "manual", "octave", "attack"};
static_assert(sizeof kZoneFields / sizeof kZoneFields[0] == sizeof(j6_zone));

// "a.b.c", appended piece by piece: GCC 12 warns falsely on chains of
// string + (on 32-bit ARM as an error).
std::string dotted(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) {
    // The dot depends on what is already there, so the first piece gets none: "zone", "0",
    // "lo_key" become zone.0.lo_key.
    if (!out.empty()) out += '.';
    out += p;
  }
  return out;
}

// Every field in record order; built once.
const std::vector<field>& fields() {
  // The table is built on the first call and lives until the program ends, so references and
  // indexes into it stay valid.
  static const std::vector<field> all = [] {
    std::vector<field> f;
    f.push_back({"magic", field_kind::magic, offsetof(j6_project, magic), 0, 0, false});
    f.push_back({"version", field_kind::version, offsetof(j6_project, version), 0, 0, false});
    // Bars are named from 1 but stored from 0: bank 1, bar index 2 is drawbar.lower.3, at byte 1 *
    // 9 + 2 = 11 of the drawbars.
    for (int b = 0; b < J6_BANKS; ++b)
      for (int bar = 0; bar < J6_BARS; ++bar)
        f.push_back({dotted({"drawbar", kBankNames[b], std::to_string(bar + 1)}), field_kind::byte,
                     offsetof(j6_project, drawbar) + size_t(b * J6_BARS + bar), 0, 8, false});
    // The range 0..255 lets each byte through at this stage; zone_fault judges the zone once it is
    // complete. With the zones starting at byte 35, zone.2.role lands on 35 + 2 * 6 + 2 = 49.
    for (int z = 0; z < J6_ZONES; ++z)
      for (size_t i = 0; i < sizeof(j6_zone); ++i)
        f.push_back({dotted({"zone", std::to_string(z), kZoneFields[i]}),
                     i == offsetof(j6_zone, octave) ? field_kind::zone_octave : field_kind::zone,
                     offsetof(j6_project, zones) + z * sizeof(j6_zone) + i, 0, 255, false});
    for (int k = 0; k < J6_KEYS; ++k)
      f.push_back({dotted({"chord_of_key", std::to_string(k)}), field_kind::byte, offsetof(j6_project, chord_of_key) + size_t(k),
                   0, J6_CHORDS - 1, false});
    for (const setting& s : kSettings) f.push_back({s.name, field_kind::byte, s.offset, s.lo, s.hi, s.or_zero});
    // Has to stay the last row: parse_project finds the checksum's line at the end of the table.
    f.push_back({"checksum", field_kind::checksum, offsetof(j6_project, checksum), 0, 0, false});
    return f;
  }();
  return all;
}

// Assembles the value byte by byte, so neither the host's byte order nor the alignment of p
// matters. The top byte is widened to unsigned first, because 0x80 or more shifted left by 24
// would not fit an int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
// The inverse of le32: 0x9d0ec607 is stored as 07 c6 0e 9d.
void put_le32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

std::string hex32(uint32_t v) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%08x", v);
  return s;
}

std::string range_text(const field& f) {
  const std::string r = std::to_string(f.lo) + ".." + std::to_string(f.hi);
  return f.or_zero ? "0 or " + r : r;
}

// With or_zero and 50..150, the values 0, 50 and 150 pass while 1 and 49 do not.
bool in_range(const field& f, uint8_t v) { return (v >= f.lo && v <= f.hi) || (f.or_zero && v == 0); }

// The zone rule for a zone that is not free; the offending field's index
// within the zone and a reason, or -1.
int zone_fault(const j6_zone& z, std::string* why) {
  // A free zone passes whatever its other bytes hold.
  if (z.role == J6_ROLE_FREE) return -1;
  if (z.role != J6_ROLE_NOTES && z.role != J6_ROLE_CHORD) {
    *why = "role " + std::to_string(z.role) + " is not 0 (notes), 1 (chords) or 255 (free)";
    return offsetof(j6_zone, role);
  }
  // Checked before lo_key, since the next test then bounds lo_key as well: once hi_key is at most
  // 26, a lo_key of 30 is caught for lying above it.
  if (z.hi_key >= J6_KEYS) {
    *why = "hi_key " + std::to_string(z.hi_key) + " is above key 26";
    return offsetof(j6_zone, hi_key);
  }
  if (z.lo_key > z.hi_key) {
    *why = "lo_key " + std::to_string(z.lo_key) + " is above hi_key " + std::to_string(z.hi_key);
    return offsetof(j6_zone, lo_key);
  }
  if (z.manual > 2) {
    *why = "manual " + std::to_string(z.manual) + " is not 0, 1 or 2";
    return offsetof(j6_zone, manual);
  }
  if (z.octave < -4 || z.octave > 4) {
    *why = "octave " + std::to_string(z.octave) + " is outside -4..4";
    return offsetof(j6_zone, octave);
  }
  if (z.attack > 100) {
    *why = "attack " + std::to_string(z.attack) + " is above 100";
    return offsetof(j6_zone, attack);
  }
  // Index 0 is lo_key, a real answer, so callers have to test the sign and not for zero.
  return -1;
}

}  // namespace

// The engine is reset and the performance layer initialised before the capture, which takes the
// record from both. Both objects are freed on return; the record goes back by value.
j6_project power_on_project() {
  auto e = std::make_unique<j6_engine>();
  auto perf = std::make_unique<j6_performance>();
  j6_reset(e.get());
  j6_performance_init(perf.get());
  j6_project p;
  j6_project_capture(&p, perf.get(), e.get());
  return p;
}

// Nothing is validated here, so a damaged record can be printed and looked at too.
std::string print_project(const j6_project& p) {
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  std::string out;
  for (const field& f : fields()) {
    out += f.name + " ";
    const uint8_t* at = b + f.offset;
    switch (f.kind) {
      case field_kind::magic: {
        // The magic is shown as text only if its four bytes are visible ASCII, 0x21..0x7E. A space
        // or control byte would break the two-token line, so such a magic is printed as hex.
        bool plain = true;
        for (int i = 0; i < 4; ++i) plain = plain && at[i] > 0x20 && at[i] < 0x7F;
        out += plain ? std::string(reinterpret_cast<const char*>(at), 4) : hex32(le32(at));
        break;
      }
      case field_kind::version: out += std::to_string(le32(at)); break;
      case field_kind::checksum: out += hex32(le32(at)); break;
      // The stored byte is read as signed: 0xFC prints as -4, not 252.
      case field_kind::zone_octave: out += std::to_string(static_cast<int8_t>(*at)); break;
      case field_kind::byte:
      case field_kind::zone: out += std::to_string(*at); break;
    }
    out += "\n";
  }
  return out;
}

std::string project_fault(const j6_project& p) {
  const auto* b = reinterpret_cast<const uint8_t*>(&p);
  if (std::memcmp(p.magic, "JJP6", 4) != 0) return "magic is not JJP6";
  if (le32(p.version) != J6_PROJECT_VERSION) return "version " + std::to_string(le32(p.version)) + " is not 6";
  // Computed afresh from the record and compared with the stored bytes, so a field changed without
  // updating the checksum is reported here, before its range is looked at.
  const uint32_t sum = j6_project_checksum(&p);
  if (le32(p.checksum) != sum) return "checksum " + hex32(le32(p.checksum)) + " differs from the fields' " + hex32(sum);
  for (int z = 0; z < J6_ZONES; ++z) {
    std::string why;
    if (zone_fault(p.zones[z], &why) >= 0) return "zone." + std::to_string(z) + ": " + why;
  }
  // Then chords, drawbars and the settings, in the order the record is checked.
  const size_t groups[][2] = {{offsetof(j6_project, chord_of_key), offsetof(j6_project, root)},
                              {offsetof(j6_project, drawbar), offsetof(j6_project, zones)},
                              {offsetof(j6_project, root), offsetof(j6_project, checksum)}};
  // The groups do not follow table order, so the table is walked once for each. The upper bound is
  // exclusive, and the kind test leaves out the four-byte fields and the zones, which were handled
  // above.
  for (const auto& g : groups)
    for (const field& f : fields())
      if (f.kind == field_kind::byte && f.offset >= g[0] && f.offset < g[1] && !in_range(f, b[f.offset]))
        return f.name + " " + std::to_string(b[f.offset]) + " is outside " + range_text(f);
  return "";
}


// Works on a local record and writes `out` only at the very end, so a refusal leaves the caller's
// record as it was. The lines may come in any order.
bool parse_project(std::string_view text, j6_project* out, text_error* err) {
  j6_project p = power_on_project();
  auto* b = reinterpret_cast<uint8_t*>(&p);
  const std::vector<field>& all = fields();
  std::vector<uint32_t> given(all.size(), 0);  // line of each field, 0 when left out
  bool checksum_given = false;
  uint32_t checksum = 0;
  uint32_t line = 0;
  while (!text.empty()) {
    // Blank lines are counted too, so that a refusal names the line an editor shows.
    ++line;
    line_parser lp{line, split_tokens(take_line(&text)), err};
    if (lp.tok.empty()) continue;
    size_t i = 0;
    while (i < all.size() && lp.tok[0] != all[i].name) ++i;
    if (i == all.size()) return lp.fail("unknown field '" + printable_token(lp.tok[0]) + "'");
    const field& f = all[i];
    // Lines count from 1, which leaves 0 free to mean not given.
    if (given[i] != 0) return lp.fail(f.name + " given twice (first on line " + std::to_string(given[i]) + ")");
    given[i] = line;
    if (!lp.arity(1, 1, (f.name + " VALUE").c_str())) return false;
    uint32_t v = 0;
    switch (f.kind) {
      case field_kind::magic:
        // The magic and version are checked but not stored, as the power-on record already carries
        // them.
        if (lp.tok[1] != "JJP6") return lp.fail("magic '" + printable_token(lp.tok[1]) + "' is not JJP6");
        break;
      case field_kind::version:
        if (!lp.number(1, "version", UINT32_MAX, &v)) return false;
        if (v != J6_PROJECT_VERSION) return lp.fail("version " + std::to_string(v) + " is not 6, the only one read");
        break;
      case field_kind::checksum:
        // Kept aside, because the line may stand before fields that still change the sum.
        if (!lp.number(1, "checksum", UINT32_MAX, &checksum)) return false;
        checksum_given = true;
        break;
      case field_kind::zone_octave: {
        int32_t octave;
        // Takes the whole int8 range; the limit of -4..4 belongs to zone_fault, which does not
        // apply it to a free zone.
        if (!lp.signed_number(1, f.name.c_str(), -128, 127, &octave)) return false;
        b[f.offset] = static_cast<uint8_t>(octave);
        break;
      }
      case field_kind::zone:
      case field_kind::byte:
        if (!lp.number(1, f.name.c_str(), 255, &v)) return false;
        if (!in_range(f, static_cast<uint8_t>(v)))
          return lp.fail(f.name + " " + std::to_string(v) + " is outside " + range_text(f));
        b[f.offset] = static_cast<uint8_t>(v);
        break;
    }
  }
  // The zone rule spans a zone's fields: name the offending one.
  for (int z = 0; z < J6_ZONES; ++z) {
    std::string why;
    const int at = zone_fault(p.zones[z], &why);
    if (at < 0) continue;
    const size_t offset = offsetof(j6_project, zones) + z * sizeof(j6_zone) + static_cast<size_t>(at);
    // Turns the offending byte's offset back into a table index to get its line and name. The
    // search ends because each zone byte has a row.
    size_t i = 0;
    while (all[i].offset != offset || all[i].kind == field_kind::magic) ++i;
    err->line = given[i];
    err->reason = "zone." + std::to_string(z) + ": " + why + (given[i] == 0 ? " (" + all[i].name + " left out)" : "");
    return false;
  }
  // The sum taken over from the power-on record no longer fits edited fields. It must be renewed
  // before project_fault, which would otherwise refuse the record.
  put_le32(p.checksum, j6_project_checksum(&p));
  if (checksum_given && checksum != le32(p.checksum)) {
    size_t i = all.size() - 1;
    err->line = given[i];
    err->reason = "checksum " + hex32(checksum) + " is not the fields' " + hex32(le32(p.checksum)) +
                  " (leave the line out to take the fields as they are)";
    return false;
  }
  if (const std::string why = project_fault(p); !why.empty()) {  // every rule was checked above
    err->line = 0;
    err->reason = "record would not pass validation: " + why;
    return false;
  }
  *out = p;
  return true;
}
