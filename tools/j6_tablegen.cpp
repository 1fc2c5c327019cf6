// Writes the engine's read-only tables as a C++ source, each entry from its
// rule (listed in engine/tables.h).  Runs on the build host: the rules that
// need sin() and pow() are evaluated here in double precision so that the
// firmware never contains floating point.
//
// usage: j6_tablegen OUTPUT.cpp                 the tables of engine/tables.h
//        j6_tablegen --shaped-split OUTPUT.cpp  the split wheel tables
//        j6_tablegen --shaped-wheel OUTPUT.cpp  the whole-wheel tables
// (engine/shaped_wheels.h), each entry through the engine's own
// organ_shape_over over the sine table written here.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shaped_wheels.h"
#include "tonewheel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

void emit(FILE* f, const char* decl, const std::vector<long long>& v, int per_line = 16) {
  std::fprintf(f, "%s = {", decl);
  for (size_t i = 0; i < v.size(); ++i) {
    if (i % static_cast<size_t>(per_line) == 0) std::fprintf(f, "\n   ");
    std::fprintf(f, " %lld,", v[i]);
  }
  std::fprintf(f, "\n};\n\n");
}

// One row of a two-dimensional table.
void emit_row(FILE* f, const std::vector<long long>& v) {
  std::fprintf(f, "  {");
  for (size_t i = 0; i < v.size(); ++i) std::fprintf(f, "%s%lld,", i % 16 ? " " : "\n    ", v[i]);
  std::fprintf(f, "\n  },\n");
}

std::vector<long long> sine() {
  std::vector<long long> v(2048);
  for (int i = 0; i < 2048; ++i) v[i] = std::llround(32767.0 * std::sin(2.0 * kPi * i / 2048.0));
  return v;
}

std::vector<long long> note_inc() {
  std::vector<long long> v(128);
  for (int n = 0; n < 128; ++n)
    v[n] = std::llround(4294967296.0 * 440.0 * std::pow(2.0, (n - 69) / 12.0) / 44100.0);
  return v;
}

const int kSawHarmonics[8] = {1, 2, 3, 5, 9, 17, 33, 63};

std::vector<long long> saw_lut() {
  std::vector<long long> v(8 * 512);
  const double s = 0.9 * (2.0 / kPi) * 32767.0;
  for (int r = 0; r < 8; ++r) {
    for (int i = 0; i < 512; ++i) {
      double sum = 0.0;
      for (int h = 1; h <= kSawHarmonics[r]; ++h)
        sum += ((h & 1) ? 1.0 : -1.0) * std::sin(2.0 * kPi * h * i / 512.0) / h;
      long long x = std::llround(s * sum);  // half away from zero
      if (x > 32760) x = 32760;
      if (x < -32760) x = -32760;
      v[r * 512 + i] = x;
    }
  }
  return v;
}

std::vector<long long> pull_steps() {
  std::vector<long long> v(9, 0);
  for (int p = 1; p <= 8; ++p) v[p] = std::llround(256.0 * std::pow(2.0, (p - 8) / 2.0));
  return v;
}

std::vector<long long> rotor_breathe() {
  std::vector<long long> v(2048);
  for (int i = 0; i < 2048; ++i) v[i] = static_cast<long long>(std::trunc(29.787 * std::sin(2.0 * kPi * i / 2048.0)));
  return v;
}

std::vector<long long> by_wheel(long long (*rule)(long long)) {
  std::vector<long long> v(91);
  for (long long w = 0; w < 91; ++w) v[w] = rule(w);
  return v;
}

std::vector<long long> clip(long long k) {
  std::vector<long long> v(2049);
  for (long long i = 0; i < 2049; ++i) v[i] = (512 * i * k) / (512 * i + k);
  return v;
}

std::vector<long long> guard(long long k) {
  std::vector<long long> v(1024);
  v[0] = 32767;
  for (long long i = 1; i < 1024; ++i) {
    const long long g = k * 32767 / (256 * i);
    v[i] = g < 32767 ? g : 32767;
  }
  return v;
}

// The sine table as the engine holds it, for organ_shape_over.
std::vector<int16_t> sine16() {
  std::vector<int16_t> s;
  for (long long v : sine()) s.push_back(static_cast<int16_t>(v));
  return s;
}

long long wheel_even(long long w) { return 7 * ((w + 1) % 3) - 6; }
long long wheel_odd(long long w) { return ((11 * w + 5) % 19) - 9; }
long long wheel_gain(long long w) { return 246 + ((13 * w + 7) % 21); }

// The split rows: o's fundamental-and-third-harmonic part by odd weight at
// p = i << 21, and the second-harmonic part by even weight at p = j << 20
// (the shaped value with the even weight less the one without it; gain 256
// leaves o as it is).
void emit_shaped_split(FILE* f) {
  const std::vector<int16_t> s = sine16();
  std::fprintf(f, "const int32_t j6_shaped_odd[kShapedOddRows][2048] = {\n");
  for (int odd = -9; odd <= 9; ++odd) {
    std::vector<long long> row(2048);
    for (uint32_t i = 0; i < 2048; ++i) row[i] = organ_shape_over(s.data(), i << 21, 0, odd, 256);
    emit_row(f, row);
  }
  std::fprintf(f, "};\n\nconst int16_t j6_shaped_even[kShapedEvenRows][2048] = {\n");
  for (int8_t even : kShapedEvenWeight) {
    std::vector<long long> row(2048);
    for (uint32_t j = 0; j < 2048; ++j)
      row[j] = organ_shape_over(s.data(), j << 20, even, 0, 256) - organ_shape_over(s.data(), j << 20, 0, 0, 256);
    emit_row(f, row);
  }
  std::fprintf(f, "};\n");
}

// Wheel w with its own weights at p = q << 20 for every q of p >> 20.
void emit_shaped_wheel(FILE* f) {
  const std::vector<int16_t> s = sine16();
  std::fprintf(f, "#if J6_SHAPED_WHEEL_TABLE\n");
  std::fprintf(f, "const int32_t j6_shaped_wheel[J6_WHEELS][kShapedIndices] = {\n");
  for (long long w = 0; w < 91; ++w) {
    std::vector<long long> row(kShapedIndices);
    for (uint32_t q = 0; q < kShapedIndices; ++q)
      row[q] = organ_shape_over(s.data(), q << 20, static_cast<int32_t>(wheel_even(w)),
                                static_cast<int32_t>(wheel_odd(w)), static_cast<int32_t>(wheel_gain(w)));
    emit_row(f, row);
  }
  std::fprintf(f, "};\n\n");
  emit(f, "const int32_t j6_sine_wide[2048]", sine());
  std::fprintf(f, "#endif\n");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[1] : "";
  if (!(argc == 2 || (argc == 3 && (mode == "--shaped-split" || mode == "--shaped-wheel")))) {
    std::fprintf(stderr, "usage: %s [--shaped-split | --shaped-wheel] OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  const char* out = argv[argc - 1];
  const std::string tmp = std::string(out) + ".tmp";
  FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) {
    std::perror(tmp.c_str());
    return 1;
  }
  if (!mode.empty()) {
    std::fprintf(f, "// Generated by tools/j6_tablegen.cpp %s through organ_shape_over. Do not edit.\n", mode.c_str());
    std::fprintf(f, "#include \"shaped_wheels.h\"\n\n");
    if (mode == "--shaped-split")
      emit_shaped_split(f);
    else
      emit_shaped_wheel(f);
    if (std::fclose(f) != 0 || std::rename(tmp.c_str(), out) != 0) {
      std::perror(out);
      return 1;
    }
    return 0;
  }
  std::fprintf(f, "// Generated by tools/j6_tablegen.cpp from the rules in engine/tables.h. Do not edit.\n");
  std::fprintf(f, "#include \"tables.h\"\n\n");
  emit(f, "const int16_t j6_sine[2048]", sine());
  emit(f, "const uint32_t j6_note_inc[128]", note_inc(), 8);
  emit(f, "const int8_t j6_wheel_even[J6_WHEELS]", by_wheel(wheel_even));
  emit(f, "const int8_t j6_wheel_odd[J6_WHEELS]", by_wheel(wheel_odd));
  emit(f, "const uint16_t j6_wheel_gain[J6_WHEELS]", by_wheel(wheel_gain));
  emit(f, "const uint8_t j6_saw_harmonics[8]", std::vector<long long>(kSawHarmonics, kSawHarmonics + 8));
  std::fprintf(f, "const int16_t j6_saw_lut[8][512] = {\n");
  const auto saw = saw_lut();
  for (int r = 0; r < 8; ++r) emit_row(f, std::vector<long long>(saw.begin() + r * 512, saw.begin() + (r + 1) * 512));
  std::fprintf(f, "};\n\n");
  emit(f, "const int8_t b3_offset[J6_BARS]", {-12, 7, 0, 12, 19, 24, 28, 31, 36});
  emit(f, "const uint16_t pull_q8[9]", pull_steps());
  emit(f, "const int8_t j6_rotor_breathe[2048]", rotor_breathe());
  emit(f, "const uint16_t j6_clip_16500[2049]", clip(16500));
  emit(f, "const uint16_t j6_clip_20500[2049]", clip(20500));
  emit(f, "const uint16_t j6_clip_30000[2049]", clip(30000));
  emit(f, "const uint16_t j6_guard_input_q15[1024]", guard(15000));
  emit(f, "const uint16_t j6_guard_output_q15[1024]", guard(27000));
  if (std::fclose(f) != 0 || std::rename(tmp.c_str(), out) != 0) {
    std::perror(out);
    return 1;
  }
  return 0;
}
