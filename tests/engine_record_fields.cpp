/*
 * Turns a byte offset in the engine record into the name, position and value of the element stored
 * there, so that a byte-wise mismatch can be reported readably. Two constant tables describe the
 * members of a voice and of the engine. An offset in the leading voice array is reduced to an
 * offset within one voice and looked up in the first table, any other in the second; a byte that
 * no entry covers is named as a gap. The comparison finds the first differing byte, locates its
 * element once, and reads that element from both records.
 */
#include "engine_record_fields.h"

#include <cstring>
#include <type_traits>

namespace {

// Offsets count from the start of the record that owns the member: one voice for the voice table,
// the whole engine for the other. The sizes are in bytes, while inner is a number of elements.
struct field {
  const char* name;
  size_t offset;
  size_t size;   // of the whole field
  size_t inner;  // elements of the innermost array per outer index (1 for 1-D)
  size_t elem;   // bytes of one element
  bool is_signed;
};

// Derives the layout from the member's declared type. A drawbar array of 3 by 9 bytes gives size
// 27, inner 9 and elem 1; a scalar gives size equal to elem, which is how element_name recognises
// it.
template <typename T>
constexpr field make_field(const char* name, size_t offset) {
  using E = std::remove_all_extents_t<T>;
  // Stays 1 for scalars and 1-D arrays, which tells element_name to print a single index. Arrays
  // of more than two dimensions would also stay at 1 and be numbered flat.
  size_t inner = 1;
  if constexpr (std::rank_v<T> == 2) inner = std::extent_v<T, 1>;
  return {name, offset, sizeof(T), inner, sizeof(E), std::is_signed_v<E>};
}

// Stringizing is the one thing a macro is needed for here: the name and
// the member must not drift apart.
#define J6_ENGINE_FIELD(f) make_field<decltype(j6_engine::f)>(#f, offsetof(j6_engine, f))
#define J6_VOICE_FIELD(f) make_field<decltype(j6_voice::f)>(#f, offsetof(j6_voice, f))

// A member missing from this table still compares correctly, but its bytes are reported as a gap,
// so a new voice field needs an entry here.
const field kVoiceFields[] = {
    J6_VOICE_FIELD(click_seed), J6_VOICE_FIELD(tag),      J6_VOICE_FIELD(level),     J6_VOICE_FIELD(age),
    J6_VOICE_FIELD(release_age), J6_VOICE_FIELD(wheel),   J6_VOICE_FIELD(note),      J6_VOICE_FIELD(manual),
    J6_VOICE_FIELD(velocity),   J6_VOICE_FIELD(active),   J6_VOICE_FIELD(released),  J6_VOICE_FIELD(leak_wheel),
};

// The voice array is left out on purpose of lookup: locate handles those bytes before it searches
// this table. Entry order does not matter, because the search tests byte ranges and members do not
// overlap.
const field kEngineFields[] = {
    J6_ENGINE_FIELD(drawbar),           J6_ENGINE_FIELD(drawbar_gain),        J6_ENGINE_FIELD(wheel_value),
    J6_ENGINE_FIELD(wheel_drive),       J6_ENGINE_FIELD(wheel_leak),          J6_ENGINE_FIELD(wheel_list),
    J6_ENGINE_FIELD(wheel_list_count),  J6_ENGINE_FIELD(steady_off),          J6_ENGINE_FIELD(osc_mode),
    J6_ENGINE_FIELD(saw_band),          J6_ENGINE_FIELD(saw_blend),           J6_ENGINE_FIELD(wheel_stamp),
    J6_ENGINE_FIELD(clock),             J6_ENGINE_FIELD(clock_spare),         J6_ENGINE_FIELD(wheel_synced),
    J6_ENGINE_FIELD(wheel_phase),       J6_ENGINE_FIELD(wheel_inc),           J6_ENGINE_FIELD(horn_phase),
    J6_ENGINE_FIELD(horn_speed),        J6_ENGINE_FIELD(drum_phase),          J6_ENGINE_FIELD(drum_speed),
    J6_ENGINE_FIELD(rotor_fast),        J6_ENGINE_FIELD(rotor_on),            J6_ENGINE_FIELD(rotor_slow_pct),
    J6_ENGINE_FIELD(rotor_fast_pct),    J6_ENGINE_FIELD(drum_speed_pct),      J6_ENGINE_FIELD(headroom_gain),
    J6_ENGINE_FIELD(input_guard_gain),  J6_ENGINE_FIELD(output_guard_gain),   J6_ENGINE_FIELD(input_guard_peak),
    J6_ENGINE_FIELD(percussion_on),     J6_ENGINE_FIELD(percussion_harmonic), J6_ENGINE_FIELD(drive),
    J6_ENGINE_FIELD(click),             J6_ENGINE_FIELD(leakage),             J6_ENGINE_FIELD(vibrato_mode),
    J6_ENGINE_FIELD(vibrato_depth),     J6_ENGINE_FIELD(rotor_depth),         J6_ENGINE_FIELD(rotor_mix),
    J6_ENGINE_FIELD(rock),              J6_ENGINE_FIELD(gain),                J6_ENGINE_FIELD(tone),
    J6_ENGINE_FIELD(cabinet),           J6_ENGINE_FIELD(delay_mix),           J6_ENGINE_FIELD(delay_time),
    J6_ENGINE_FIELD(delay_feedback),    J6_ENGINE_FIELD(delay_tone),          J6_ENGINE_FIELD(reverb_type),
    J6_ENGINE_FIELD(reverb_mix),        J6_ENGINE_FIELD(reverb_decay),        J6_ENGINE_FIELD(reverb_damp),
    J6_ENGINE_FIELD(vibrato_mix),       J6_ENGINE_FIELD(tail_hold),           J6_ENGINE_FIELD(space_clear_pos),
    J6_ENGINE_FIELD(sounding),          J6_ENGINE_FIELD(safe),                J6_ENGINE_FIELD(out_fade),
    J6_ENGINE_FIELD(tail_clean),        J6_ENGINE_FIELD(rock_mix),            J6_ENGINE_FIELD(held_upper),
    J6_ENGINE_FIELD(percussion_latched), J6_ENGINE_FIELD(percussion_wheel),   J6_ENGINE_FIELD(percussion_env),
    J6_ENGINE_FIELD(vibrato_phase),     J6_ENGINE_FIELD(vibrato_pos),         J6_ENGINE_FIELD(rotor_pos),
    J6_ENGINE_FIELD(dc_track),          J6_ENGINE_FIELD(split_lp),            J6_ENGINE_FIELD(drive_hp),
    J6_ENGINE_FIELD(slew),              J6_ENGINE_FIELD(cab_lp_slow),         J6_ENGINE_FIELD(cab_lp_fast),
    J6_ENGINE_FIELD(cab_lp_mid),        J6_ENGINE_FIELD(sag),                 J6_ENGINE_FIELD(delay_pos),
    J6_ENGINE_FIELD(reverb_pos),        J6_ENGINE_FIELD(reverb_lp_a),         J6_ENGINE_FIELD(reverb_lp_b),
    J6_ENGINE_FIELD(reverb_lp_c),       J6_ENGINE_FIELD(delay_line),          J6_ENGINE_FIELD(reverb_line_a),
    J6_ENGINE_FIELD(reverb_line_b),     J6_ENGINE_FIELD(reverb_line_c),       J6_ENGINE_FIELD(reverb_diffuse),
    J6_ENGINE_FIELD(vibrato_line),      J6_ENGINE_FIELD(horn_line),           J6_ENGINE_FIELD(drum_line),
};

#undef J6_ENGINE_FIELD
#undef J6_VOICE_FIELD

// The field of `table` holding byte `offset`, or null in a gap.
template <size_t N>
const field* find(const field (&table)[N], size_t offset) {
  // The range is half open, so the byte just after a field belongs to the next one or to a gap.
  // The returned pointer refers to a static table and stays valid.
  for (const field& f : table)
    if (offset >= f.offset && offset < f.offset + f.size) return &f;
  return nullptr;
}

// The offset must count from the same base as f.offset and lie inside the field. Byte 13 of the 3
// by 9 drawbar array is element 13, printed as [1][4] because 13 / 9 = 1 and 13 % 9 = 4.
std::string element_name(const field& f, size_t offset) {
  std::string s = f.name;
  if (f.size == f.elem) return s;
  const size_t i = (offset - f.offset) / f.elem;
  if (f.inner > 1) return s + "[" + std::to_string(i / f.inner) + "][" + std::to_string(i % f.inner) + "]";
  return s + "[" + std::to_string(i) + "]";
}

// Where byte `offset` of a record starting at `base` lies: the field, its
// element's first byte and width.
struct located {
  // The start is relative to the whole engine record even for voice members, so element_value can
  // use it without knowing about voices.
  std::string name;
  size_t start = 0;
  size_t elem = 1;
  bool is_signed = false;
};

// Relies on the voice array being the first member of the record. With 32-byte voices, byte 100 is
// voice 3, byte 4.
located locate(size_t offset) {
  if (offset < sizeof(j6_voice) * J6_VOICES) {
    const size_t v = offset / sizeof(j6_voice), in = offset % sizeof(j6_voice);
    const std::string prefix = "voice[" + std::to_string(v) + "].";
    if (const field* f = find(kVoiceFields, in)) {
      // The integer division drops the position within the element, so the third byte of a 4-byte
      // value leads back to its first byte.
      const size_t start = v * sizeof(j6_voice) + f->offset + (in - f->offset) / f->elem * f->elem;
      return {prefix + element_name(*f, in), start, f->elem, f->is_signed};
    }
    // A gap is treated as one unsigned byte, so the caller can still print its value.
    return {prefix + "(gap)", offset, 1, false};
  }
  if (const field* f = find(kEngineFields, offset))
    return {element_name(*f, offset), f->offset + (offset - f->offset) / f->elem * f->elem, f->elem, f->is_signed};
  return {"(gap at byte " + std::to_string(offset) + ")", offset, 1, false};
}

// Reads the complete element, so the number shown is the one the engine would use, even if only
// its high byte differs.
long long element_value(const j6_engine& e, const located& at) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&e) + at.start;
  uint32_t u = 0;
  // Clearing u first and copying to its lowest address zero-extends narrow elements. The copy fits
  // only while no listed element is wider than 4 bytes.
  std::memcpy(&u, bytes, at.elem);  // little-endian host, as the hashes assume
  if (!at.is_signed) return u;
  // Moves the element's sign bit to bit 31 and shifts back arithmetically. A 16-bit 0xFFFE becomes
  // 0xFFFE0000 and then -2; for a 4-byte element the shift is 0.
  const int shift = 32 - 8 * static_cast<int>(at.elem);
  return static_cast<int32_t>(u << shift) >> shift;
}

}  // namespace

// An offset past the end of the record is not rejected; it matches no field and comes back as a
// gap.
std::string record_field_name(size_t offset) { return locate(offset).name; }

// Compares raw bytes, padding included, so records whose fields are equal can still differ in a
// gap. The byte number in the message is that of the first differing byte, which may lie inside
// the named element rather than at its start.
std::string first_record_difference(const j6_engine& want, const j6_engine& got, const char* want_name,
                                    const char* got_name) {
  const auto* x = reinterpret_cast<const uint8_t*>(&want);
  const auto* y = reinterpret_cast<const uint8_t*>(&got);
  for (size_t i = 0; i < sizeof want; ++i)
    if (x[i] != y[i]) {
      const located at = locate(i);
      return at.name + " (byte " + std::to_string(i) + "): " + want_name + " " +
             std::to_string(element_value(want, at)) + ", " + got_name + " " + std::to_string(element_value(got, at));
    }
  // Equal records give an empty string, so a test can compare the result with "" and see the
  // description on failure.
  return {};
}
