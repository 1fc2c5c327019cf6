// The arithmetic checkers' comparison loops fed deliberately wrong rules:
// each must stop at the case that exposes the fault and report it in the
// program's own words.  (Their runs on the engine's rules are the goldens.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "divexact_check.h"
#include "filtexact_check.h"
#include "fixed_point.h"
#include "gainexact_check.h"
#include "rampexact_check.h"

namespace {

// What a report function writes, captured from a memory stream.
struct captured {
  // The stream writes the buffer's address and length through these two pointers, so both must be
  // initialised before `file` and must stay at the same address while it is open.
  char* text = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&text, &size);
  ~captured() {
    // Closing comes first because it still updates `text`; the buffer then belongs to the caller
    // and is released with free.
    std::fclose(file);
    std::free(text);
  }
  std::string str() {
    // `text` and `size` are only brought up to date by a flush or a close, so reading them without
    // this could give a stale or null buffer.
    std::fflush(file);
    return std::string(text, size);
  }
};

// ---- filtexact ----------------------------------------------------------------

TEST(Filtexact, FloorProductIsCaughtAtMinusOne) {
  // Flooring and truncating differ only for negative inexact products: -1 * 1 / 32768 floors to -1
  // but truncates to 0.
  const q15_run run = filtexact_q15_cases([](int32_t x, uint16_t g) { return q15_mul_floor(x, g); });
  ASSERT_TRUE(run.mismatch);
  EXPECT_EQ(run.mismatch->x, -1);
  EXPECT_EQ(run.mismatch->g, 1);
  EXPECT_EQ(run.mismatch->want, 0);
}

TEST(Filtexact, SignedMagnitudeIsCaughtAtInt32Min) {
  // Negates x and keeps the magnitude signed: INT32_MIN stays negative.
  const auto signed_magnitude = [](int32_t x, uint16_t g) {
    const int32_t m = x < 0 ? wrap_neg(x) : x;
    // The high half's product counts double because 2^16 / 2^15 is 2. For INT32_MIN and gain 1 it
    // is -32768 * 2 = -65536 and the low half adds 0; the negation below then turns the result
    // into +65536.
    const int32_t f = wrap_add(wrap_mul(wrap_mul(m >> 16, g), 2), static_cast<int32_t>(((m & 0xFFFF) * g) >> 15));
    return x < 0 ? wrap_neg(f) : f;
  };
  const q15_run run = filtexact_q15_cases(signed_magnitude);
  ASSERT_TRUE(run.mismatch);
  EXPECT_EQ(run.mismatch->x, INT32_MIN);
  EXPECT_EQ(run.mismatch->g, 1);
  EXPECT_EQ(run.mismatch->want, -65536);
}

TEST(Filtexact, FaultOutsideTheFixedGainsIsCaughtByTheRandomCases) {
  const auto wrong_at_12345 = [](int32_t x, uint16_t g) { return j6_filter_q15_exact(x, g) + (g == 12345 ? 1 : 0); };
  const q15_run run = filtexact_q15_cases(wrong_at_12345);
  ASSERT_TRUE(run.mismatch);
  // Only the gain is known beforehand. The sample comes from the random cases, so the expected
  // product is worked out again from the reported x.
  EXPECT_EQ(run.mismatch->g, 12345);
  EXPECT_EQ(run.mismatch->want, q15_trunc_reference(run.mismatch->x, 12345));
}

TEST(Filtexact, DecreasingTableStopsBeforeItsIntervalIsInterpolated) {
  std::array<uint16_t, clip_table_entries> dented;
  std::copy(std::begin(j6_clip_20500), std::end(j6_clip_20500), dented.begin());
  // Entry 1000 drops one below entry 999, so the falling interval is number 999, with a =
  // dented[999] and b = dented[1000]. The table sits second in the list, hence index 1 in the
  // report.
  dented[1000] = static_cast<uint16_t>(dented[999] - 1);
  const clip_table tables[] = {clip_table(j6_clip_16500), clip_table(dented), clip_table(j6_clip_30000)};
  const lut_run run = filtexact_lut_cases(tables);
  ASSERT_TRUE(run.mismatch);
  EXPECT_EQ(run.mismatch->kind, lut_fault::decreasing);
  EXPECT_EQ(run.mismatch->table, 1u);
  EXPECT_EQ(run.mismatch->k, 999u);
  EXPECT_LT(run.mismatch->b, run.mismatch->a);
}

TEST(Filtexact, RoundedInterpolationIsCaughtAtTheFirstHalf) {
  // Adding 256, half of 512, rounds to nearest instead of down. With b - a = 1 and f = 256 the sum
  // is 512 >> 9 = 1, where plain truncation gives 0.
  const auto rounded = [](uint32_t a, uint32_t b, uint32_t f) { return a + ((f * (b - a) + 256) >> 9); };
  const clip_table tables[] = {clip_table(j6_clip_16500), clip_table(j6_clip_20500), clip_table(j6_clip_30000)};
  const lut_run run = filtexact_lut_cases(tables, rounded);
  ASSERT_TRUE(run.mismatch);
  EXPECT_EQ(run.mismatch->kind, lut_fault::interpolation);
  EXPECT_EQ(run.mismatch->table, 0u);
  EXPECT_EQ(run.mismatch->k, 0u);
  EXPECT_NE(run.mismatch->new_y, run.mismatch->old_y);
  EXPECT_EQ(run.mismatch->old_y, lut_interp_offset(run.mismatch->a, run.mismatch->b, run.mismatch->f));
}

// ---- divexact ---------------------------------------------------------------------

const auto engine_division = [](int32_t x, int32_t d, uint32_t r) { return div_by_reciprocal(x, d, r); };
// Each divexact test replaces one rule and passes the engine's own for the other, so the reported
// kind can only come from the rule under test.
const auto engine_sag = [](int32_t d) { return sag_step(d); };

TEST(Divexact, ReciprocalWithoutCorrectionReportsTheSampleAndDivisor) {
  // The reciprocal is itself rounded down, so the quotient can come out one short: for 3 / 3, r is
  // 21845 and 3 * 21845 = 65535, which shifts to 0 instead of 1.
  const auto uncorrected = [](int32_t x, int32_t, uint32_t r) {
    const uint32_t q = (r * mag32(x)) >> 16;
    return x >= 0 ? static_cast<int32_t>(q) : -static_cast<int32_t>(q);
  };
  const divexact_result result = divexact_compare(uncorrected, engine_sag);
  ASSERT_EQ(result.kind, divexact_result::reverb_mismatch);
  EXPECT_NE(uncorrected(result.v, result.d, 65536u / result.d), result.v / result.d);

  captured out;
  EXPECT_EQ(divexact_report(out.file, result), 1);
  EXPECT_EQ(out.str(), "reverb mismatch at " + std::to_string(result.v) + ", " + std::to_string(result.d) + "\n");
}

TEST(Divexact, FlooredFallingSagIsReported) {
  // The rising branch is left alone, so only a negative difference can fail: -1 >> 12 is -1, while
  // -1 / 4096 is 0.
  const auto floored = [](int32_t d) { return d >= 0 ? d >> 7 : d >> 12; };
  const divexact_result result = divexact_compare(engine_division, floored);
  ASSERT_EQ(result.kind, divexact_result::sag_mismatch);
  EXPECT_LT(result.v, 0);
  EXPECT_NE(floored(result.v), result.v / 4096);

  captured out;
  // The sag fault has its own return value, 2 against 1 for the reverb, and its message carries no
  // operands.
  EXPECT_EQ(divexact_report(out.file, result), 2);
  EXPECT_EQ(out.str(), "sag mismatch\n");
}

// ---- rampexact --------------------------------------------------------------------

TEST(Rampexact, RampWithoutTheCeilingIsReportedOnStandardError) {
  // The minimum step of 1 hides the missing ceiling while the distance is at most the divisor.
  // Beyond that an inexact quotient shows it: from 0 to 10 with divisor 3 this moves 3, the
  // reference 4.
  const auto floored_step = [](uint32_t current, uint32_t target, uint32_t divisor) {
    const uint32_t diff = current < target ? target - current : current - target;
    const uint32_t step = diff / divisor > 0 ? diff / divisor : 1;
    return current < target ? current + step : current > target ? current - step : current;
  };
  const rampexact_result result = rampexact_compare(floored_step);
  ASSERT_FALSE(result.exact);
  EXPECT_EQ(result.want, ramp_reference(result.a, result.e, result.l));
  EXPECT_EQ(result.got, floored_step(result.a, result.e, result.l));

  captured out, err;
  EXPECT_EQ(rampexact_report(out.file, err.file, result), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "ramp difference " + std::to_string(result.a) + " " + std::to_string(result.e) + " " +
                           std::to_string(result.l) + ": " + std::to_string(result.want) +
                           " != " + std::to_string(result.got) + "\n");
}

TEST(Rampexact, ReferenceAgreesWithTheExamples) {
  EXPECT_EQ(ramp_reference(0, 10, 3), 4u);
  EXPECT_EQ(ramp_reference(0, 10, 20), 1u);
  EXPECT_EQ(ramp_reference(10, 0, 3), 6u);
  // 65536 / 5 is 13107.2, which the ceiling takes to 13108.
  EXPECT_EQ(ramp_reference(0, 65536, 5), 13108u);
}

// ---- gainexact --------------------------------------------------------------------

TEST(Gainexact, GainWithoutCorrectionIsCaughtByTheExhaustivePart) {
  const auto uncorrected = [](int16_t pcm, uint16_t gain) {
    // The product cannot overflow: its largest magnitude is 32768 * 65535 = 2147450880, which
    // still fits in 32 bits.
    const int32_t c = pcm * gain;
    const auto f = static_cast<int32_t>(mag32(c) >> 15);
    return c >= 0 ? f : -f;
  };
  const gain_run run = gainexact_compare(uncorrected);
  ASSERT_TRUE(run.mismatch);
  EXPECT_EQ(run.mismatch->part, gain_case::exhaustive);

  captured err;
  gainexact_print_mismatch(err.file, *run.mismatch);
  // 32767 * 1 >> 15 is 0 where the reference has -1. A sample of -32768 would not show the fault
  // at this gain, as 32768 >> 15 is already 1.
  EXPECT_EQ(err.str(), "MISMATCH pcm=-32767 gain=1 ref=-1 got=0\n");
}

TEST(Gainexact, FaultOutsideTheGainTableIsCaughtByTheRandomPart) {
  const auto wrong_at_12345 = [](int16_t pcm, uint16_t gain) {
    return j6_master_gain_exact(pcm, gain) + (gain == 12345 ? 1 : 0);
  };
  const gain_run run = gainexact_compare(wrong_at_12345);
  ASSERT_TRUE(run.mismatch);
  // The part is checked as well as the gain, since it proves that the exhaustive table passed over
  // this fault.
  EXPECT_EQ(run.mismatch->part, gain_case::random);
  EXPECT_EQ(run.mismatch->gain, 12345);
  EXPECT_EQ(run.mismatch->ref, master_gain_reference(run.mismatch->pcm, 12345));
}

}  // namespace
