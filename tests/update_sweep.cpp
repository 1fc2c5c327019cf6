#include "update_sweep.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "fnv.h"
#include "ota_crc.h"
#include "ota_update.h"
#include "trusted_loader.h"
#include "xorshift32.h"

namespace {

using image = std::vector<uint8_t>;

constexpr ota_cut power_cuts[] = {ota_cut::before, ota_cut::after, ota_cut::torn, ota_cut::torn_tail};
// The pair sweep cuts with the NOR tear too, one tear pattern per cut point.
constexpr ota_cut pair_cuts[] = {ota_cut::before, ota_cut::after, ota_cut::torn, ota_cut::torn_tail, ota_cut::nor};
constexpr uint32_t max_failure_lines = 12;
constexpr uint32_t max_sequence_runs = 5;

const char* wear_name(ota_wear w) {
  switch (w) {
    case ota_wear::none: return "none";
    case ota_wear::erase: return "erase";
    case ota_wear::program: return "program";
  }
  return "?";
}

// The two containers of the sweeps (a small application keeps each run
// short; the image is still the full 602112 bytes that every run verifies)
// and the loader bodies they stage.
struct bench {
  std::vector<uint8_t> plain, incoming;
  image body_plain, body_incoming;
};

bench make_bench() {
  bench b;
  ota_pack_result r;
  std::string error;
  if (!rig_pack_container({"--loader-body", "@L", "--app-size", "4096"}, &r, &error)) {
    std::fprintf(stderr, "sweep: packer refused the plain container: %s\n", error.c_str());
    std::abort();
  }
  b.plain = r.container;
  b.body_plain.assign(j6_trusted_loader, j6_trusted_loader + J6_TRUSTED_LOADER_BYTES);
  if (!rig_pack_container({"--app-size", "4096"}, &r, &error)) {
    std::fprintf(stderr, "sweep: packer refused the incoming container: %s\n", error.c_str());
    std::abort();
  }
  b.incoming = r.container;
  const uint8_t* loader = b.incoming.data() + r.loader_offset;
  b.body_incoming.assign(loader + J6_STAGE_HEADER_BYTES, loader + r.loader_length);
  return b;
}

bench& containers() {
  static bench b = make_bench();
  return b;
}

std::vector<uint8_t>& container_of(sweep_run r) {
  return r == sweep_run::incoming ? containers().incoming : containers().plain;
}
const image& body_of(sweep_run r) {
  return r == sweep_run::incoming ? containers().body_incoming : containers().body_plain;
}

// One step of a sequence: a run of a kind, maybe cut, maybe on a worn sector.
struct step {
  sweep_run run = sweep_run::plain;
  uint32_t cut_at = 0;  // 0: not cut
  ota_cut cut = ota_cut::none;
  uint32_t seed = 0;
  uint32_t worn_sector = 0;
  ota_wear wear = ota_wear::none;
};

std::string step_text(const step& s) {
  char text[96];
  std::snprintf(text, sizeof text, "%s/%u/%s/%u/%s/%05X", sweep_run_name(s.run), s.cut_at, rig_cut_name(s.cut), s.seed,
                wear_name(s.wear), s.worn_sector);
  return text;
}

// What replays a sequence: `update_sweep replay STAGE STEP... final=RUN`.
std::string sequence_text(const sweep_start& start, const std::vector<step>& steps, sweep_run final_run) {
  std::string t = "replay: update_sweep replay ";
  t.append(sweep_start_name(start));
  for (const step& s : steps) t.append(" ").append(step_text(s));
  return t.append(" final=").append(sweep_run_name(final_run));
}

struct outcome {
  int rc = 0;
  uint32_t ops = 0;
  uint32_t worn_hits = 0;
  std::string fault;  // empty when every invariant held
};

bool defined_code(int rc) {
  return rc == 0 || (rc >= -3 && rc <= -1) || (rc >= -18 && rc <= -6) || (rc >= -25 && rc <= -21);
}

// A valid stage header and a valid commit record: what a boot loader would
// take for a committed stage.
bool reads_committed(const uint8_t* s, uint32_t* length) {
  return j6_stage_header_check(s, length) && j6_commit_record_check(s + (J6_COMMIT_AT - J6_STAGE_BASE));
}

// The invariants of one run, from the stage it found to the stage it left.
std::string check_run(const image& before, const image& after, int rc, const image& body) {
  if (!rig_boot_intact()) return "boot region written";
  if (ota_emu_violations != 0) return std::string("flash rule broken: ") + ota_emu_first_violation;
  if (!defined_code(rc)) return "undefined result code " + std::to_string(rc);
  if (rc != 0 && commits != 0) return "a failed run (rc " + std::to_string(rc) + ") counted a commit";
  if (rc == 0 && commits != 1) return "a successful run counted " + std::to_string(commits) + " commits";
  uint32_t length = 0;
  if (!reads_committed(after.data(), &length)) return "";
  if (length < J6_STAGED_LENGTH_MIN || length > J6_STAGED_LENGTH_MAX) return "reads as committed, length out of range";
  const bool ours = length == J6_STAGE_HEADER_BYTES + body.size() &&
                    std::memcmp(after.data() + J6_STAGE_HEADER_BYTES, body.data(), body.size()) == 0;
  // Bytes past the CRC of the commit record may have been torn: what counts
  // is that the stage read as committed, with the same header and loader.
  uint32_t length_before = 0;
  const bool as_before = reads_committed(before.data(), &length_before) && length_before == length &&
                         std::memcmp(after.data(), before.data(), length) == 0;
  if (!ours && !as_before) return "reads as committed over a loader that is not whole";
  return "";
}

// What a clean final run must leave: the container's loader committed.
std::string check_updated(const image& after, sweep_run r) {
  const image& body = body_of(r);
  uint32_t length = 0;
  if (!reads_committed(after.data(), &length)) return "no valid header and commit record after the update";
  if (length != J6_STAGE_HEADER_BYTES + body.size()) return "stage header names the wrong length";
  if (std::memcmp(after.data() + J6_STAGE_HEADER_BYTES, body.data(), body.size()) != 0) return "staged loader differs";
  const char* identity = r == sweep_run::incoming ? J6_IDENTITY_FOREIGN : J6_IDENTITY_OWN;
  if (std::memcmp(after.data() + (J6_COMMIT_AT - J6_STAGE_BASE) + J6_COMMIT_IDENTITY_AT, identity, 12) != 0) {
    return "wrong stage identity";
  }
  if (std::memcmp(after.data() + (J6_OWNER_AT - J6_STAGE_BASE), kest_ota_owner, J6_OWNER_BYTES) != 0) {
    return "owner tag is not ours";
  }
  return "";
}

// Runs one step from `before`, leaving the stage it ends with in `after`.
outcome play_step(const image& before, const step& s, image* after, sweep_totals* t) {
  std::vector<uint8_t>& c = container_of(s.run);
  rig_platform_on(c.data(), static_cast<uint32_t>(c.size()));
  std::memcpy(stage, before.data(), J6_STAGE_BYTES);
  deny_success = s.run == sweep_run::no_success ? 1 : 0;
  io_failure = s.run == sweep_run::erase_fail ? 1 : 0;
  ota_emu_cut_at = s.cut_at;
  ota_emu_cut_kind = s.cut_at != 0 ? s.cut : ota_cut::none;
  ota_emu_tear_seed = s.seed;
  ota_emu_worn_sector = s.worn_sector;
  ota_emu_worn = s.wear;
  outcome o;
  o.rc = j6_ota_update();
  o.ops = ota_emu_flash_ops;
  o.worn_hits = ota_emu_worn_hits;
  after->assign(stage, stage + J6_STAGE_BYTES);
  o.fault = check_run(before, *after, o.rc, body_of(s.run));
  ++t->runs;
  if (s.cut_at != 0) ++t->cut_points;
  return o;
}

uint64_t image_key(const image& s, uint64_t salt) {
  return fnv1a64(fnv1a64(kFnv64Basis, &salt, sizeof salt), s.data(), s.size());
}

// Clean runs are asked about the same stages again and again (how many
// operations does the recovery run make, does the final run update): their
// checked outcomes are kept by stage image.
struct clean_memo {
  std::unordered_map<uint64_t, outcome> seen;
  // `verdict`, when given, judges the stage the run left; its answer is
  // kept with the outcome (in `fault`, when the run itself broke nothing).
  // `lookup`: the caller only asks what a run did, as the ownership
  // question does after every cut run; a known answer then saves no run of
  // the sequence and is not counted as reused.
  outcome run(const image& before, const step& s, sweep_totals* t,
              std::string (*verdict)(const image&, sweep_run) = nullptr, bool lookup = false) {
    const uint64_t key = image_key(before, uint64_t{static_cast<uint32_t>(s.run)} | uint64_t{s.worn_sector} << 8 |
                                               uint64_t{static_cast<uint32_t>(s.wear)} << 40 |
                                               uint64_t{verdict != nullptr ? 1u : 0u} << 48);
    if (auto it = seen.find(key); it != seen.end()) {
      if (!lookup) ++t->reused;
      return it->second;
    }
    image after;
    outcome o = play_step(before, s, &after, t);
    if (verdict != nullptr && o.fault.empty()) {
      if (o.rc != 0) {
        o.fault = "the device can no longer be updated (rc " + std::to_string(o.rc) + ")";
      } else {
        o.fault = verdict(after, s.run);
      }
    }
    seen.emplace(key, o);
    return o;
  }
};
clean_memo& memo() {
  static clean_memo m;
  return m;
}

// The starting stage, as the first run's container yields it.
image start_image(const sweep_start& start, sweep_run first) {
  std::vector<uint8_t>& c = container_of(first);
  package = c.data();
  package_len = static_cast<uint32_t>(c.size());
  ota_emu_reset();
  if (start.generated) {
    gen_write_stage(start.gen);
  } else if (!rig_write_stage(start.kind)) {
    std::fprintf(stderr, "sweep: cannot write stage %s\n", rig_stage_name(start.kind));
    std::abort();
  }
  return image(stage, stage + J6_STAGE_BYTES);
}

// Someone else's stage: the clean run refuses it without a flash operation.
bool not_ours(const image& s0, sweep_totals* t) {
  step clean;
  const outcome o = memo().run(s0, clean, t, check_updated, true);
  return o.rc == J6_OTA_STAGE_NOT_OURS && o.ops == 0;
}

// The final clean run of a sequence, and its verdict.
void finish(const sweep_start& start, const image& s0, const image& last, const std::vector<step>& steps,
            sweep_run final_run, sweep_totals* t) {
  ++t->sequences;
  step clean;
  clean.run = final_run;
  if (not_ours(s0, t)) {
    // Someone else's stage: refused by every run, never touched.
    const outcome o = memo().run(last, clean, t, check_updated);
    if (o.rc != J6_OTA_STAGE_NOT_OURS || o.ops != 0 || last != s0) {
      t->fail("a stage that is not ours was taken or changed (rc " + std::to_string(o.rc) + "); " +
              sequence_text(start, steps, final_run));
    }
    return;
  }
  const outcome o = memo().run(last, clean, t, check_updated);
  if (!o.fault.empty()) t->fail("final run: " + o.fault + "; " + sequence_text(start, steps, final_run));
}

// Runs the last of `steps` from `before` and reports a broken invariant;
// false when it broke one.
bool cut_step(const sweep_start& start, const image& s0, const image& before, const std::vector<step>& steps,
              image* after, sweep_totals* t, sweep_run final_run, outcome* result = nullptr) {
  const outcome o = play_step(before, steps.back(), after, t);
  if (result != nullptr) *result = o;
  if (not_ours(s0, t) && (o.rc != J6_OTA_STAGE_NOT_OURS || *after != before)) {
    t->fail("a stage that is not ours was taken or changed; " + sequence_text(start, steps, final_run));
    return false;
  }
  if (o.fault.empty()) return true;
  t->fail("run " + std::to_string(steps.size()) + ": " + o.fault + "; " + sequence_text(start, steps, final_run));
  return false;
}

// The number of flash operations of a clean run of `s` from `before`.  The
// run is judged as a final run would be, so that the final run from the
// same stage is not run again.
uint32_t count_ops(const image& before, const step& s, sweep_totals* t) {
  step clean = s;
  clean.cut_at = 0;
  clean.cut = ota_cut::none;
  return memo().run(before, clean, t, check_updated).ops;
}

sweep_run recovery_of(sweep_run r) { return r == sweep_run::incoming ? sweep_run::incoming : sweep_run::plain; }

// Unit `u` of a sweep belongs to this share.
bool takes(const sweep_share& share, uint64_t u) {
  return u % share.unit_stride == 0 && (u / share.unit_stride) % share.shards == share.shard;
}

// Calls `each(start, run kind, recovery run kind, starting image)` for
// every starting stage and run kind.
template <typename F>
void for_each_start(const std::vector<sweep_start>& stages, const std::vector<sweep_run>& runs, F each) {
  for (const sweep_start& k : stages) {
    for (const sweep_run r : runs) each(k, r, recovery_of(r), start_image(k, r));
  }
}

// The stride over a unit's cases for a start.
uint32_t case_stride(const sweep_share& share, const sweep_start& k) {
  return share.stride * (k.generated ? J6_SWEEP_GENERATED_STRIDE : 1);
}

}  // namespace

const char* sweep_run_name(sweep_run r) {
  switch (r) {
    case sweep_run::plain: return "plain";
    case sweep_run::incoming: return "incoming";
    case sweep_run::no_success: return "no-success";
    case sweep_run::erase_fail: return "erase-fail";
  }
  return "?";
}

void sweep_totals::add(const sweep_totals& o) {
  sequences += o.sequences;
  cut_points += o.cut_points;
  runs += o.runs;
  reused += o.reused;
  seeds += o.seeds;
  failures += o.failures;
  for (const std::string& l : o.failure_lines) {
    if (failure_lines.size() < max_failure_lines) failure_lines.push_back(l);
  }
}

void sweep_totals::fail(const std::string& line) {
  ++failures;
  if (failure_lines.size() < max_failure_lines) failure_lines.push_back(line);
}

std::string sweep_totals::summary() const {
  char text[256];
  std::snprintf(text, sizeof text, "sequences=%llu cut_points=%llu runs=%llu reused=%llu seeds=%llu failures=%llu",
                static_cast<unsigned long long>(sequences), static_cast<unsigned long long>(cut_points),
                static_cast<unsigned long long>(runs), static_cast<unsigned long long>(reused),
                static_cast<unsigned long long>(seeds), static_cast<unsigned long long>(failures));
  return text;
}

std::string sweep_start_name(const sweep_start& s) {
  return s.generated ? gen_stage_name(s.gen) : rig_stage_name(s.kind);
}

std::vector<sweep_start> sweep_rig_stages() {
  std::vector<sweep_start> v;
  for (uint32_t k = 0; k < J6_RIG_STAGE_KINDS; ++k) {
    sweep_start s;
    s.kind = static_cast<rig_stage_kind>(k);
    v.push_back(s);
  }
  return v;
}

std::vector<sweep_start> sweep_generated_stages(uint32_t stride) {
  std::vector<sweep_start> v;
  for (uint32_t i = 0; i < J6_GEN_CLASSES; i += stride) {
    sweep_start s;
    s.generated = true;
    s.gen = gen_stage_at(i, i + 1);
    v.push_back(s);
  }
  return v;
}

std::vector<sweep_start> sweep_all_stages() {
  std::vector<sweep_start> v = sweep_rig_stages();
  const std::vector<sweep_start> g = sweep_generated_stages(17);
  v.insert(v.end(), g.begin(), g.end());
  return v;
}

std::vector<sweep_run> sweep_all_runs() {
  return {sweep_run::plain, sweep_run::incoming, sweep_run::no_success, sweep_run::erase_fail};
}

void sweep_table(uint32_t stride, sweep_share share, sweep_totals* t) {
  for (uint32_t i = 0; i < J6_GEN_CLASSES; i += stride) {
    if ((i / stride) % share.shards != share.shard) continue;
    sweep_start start;
    start.generated = true;
    start.gen = gen_stage_at(i, i + 1);
    for (const sweep_run r : sweep_all_runs()) {
      const image s0 = start_image(start, r);
      std::vector<step> steps(1);
      steps[0].run = r;
      image s1;
      if (!cut_step(start, s0, s0, steps, &s1, t, recovery_of(r))) continue;
      finish(start, s0, s1, steps, recovery_of(r), t);
    }
  }
}

void sweep_pairs(const std::vector<sweep_start>& stages, const std::vector<sweep_run>& runs, sweep_share share,
                 sweep_totals* t) {
  uint64_t unit = 0;
  for_each_start(stages, runs, [&](const sweep_start& k, sweep_run r, sweep_run recovery, const image& s0) {
    step first;
    first.run = r;
    const uint32_t n1 = count_ops(s0, first, t);
    const uint32_t stride = case_stride(share, k);
    if (n1 == 0) {  // refused before any flash operation: the run, its repeat, the final run
      if (unit++ % share.shards != share.shard) return;  // never left out by the stride
      std::vector<step> steps{first};
      image s1, s2;
      if (!cut_step(k, s0, s0, steps, &s1, t, recovery)) return;
      steps.push_back(first);
      if (!cut_step(k, s0, s1, steps, &s2, t, recovery)) return;
      finish(k, s0, s2, steps, recovery, t);
      return;
    }
    for (uint32_t k1 = 1; k1 <= n1; ++k1) {
      for (const ota_cut c1 : pair_cuts) {
        const uint64_t u = unit++;
        if (!takes(share, u)) continue;
        std::vector<step> steps{first};
        steps[0].cut_at = k1;
        steps[0].cut = c1;
        if (c1 == ota_cut::nor) steps[0].seed = k1;
        image s1;
        if (!cut_step(k, s0, s0, steps, &s1, t, recovery)) continue;
        finish(k, s0, s1, steps, recovery, t);  // one cut, then the clean run
        step second;
        second.run = recovery;
        const uint32_t n2 = count_ops(s1, second, t);
        uint64_t pair = 0;
        for (uint32_t k2 = 1; k2 <= n2; ++k2) {
          for (const ota_cut c2 : pair_cuts) {
            if (pair++ % stride != u % stride) continue;
            second.cut_at = k2;
            second.cut = c2;
            second.seed = c2 == ota_cut::nor ? k1 << 8 | k2 : 0;
            steps.resize(1);
            steps.push_back(second);
            image s2;
            if (!cut_step(k, s0, s1, steps, &s2, t, recovery)) continue;
            finish(k, s0, s2, steps, recovery, t);
          }
        }
      }
    }
  });
}

void sweep_sequences(uint32_t first_seed, uint32_t count, sweep_share share, sweep_totals* t) {
  const std::vector<sweep_start> stages = sweep_rig_stages();
  const uint32_t kinds = static_cast<uint32_t>(sweep_all_runs().size());
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t seed = first_seed + i;
    if (seed % share.shards != share.shard) continue;
    ++t->seeds;
    uint32_t x = seed * 0x9E3779B9u + 0x7F4A7C15u;
    if (x == 0) x = 1;
    sweep_start start = stages[xorshift32(x) % stages.size()];
    if (seed % 2 == 1) {
      start.generated = true;
      start.gen = gen_stage_draw(x);
    }
    const uint32_t length = 1 + xorshift32(x) % max_sequence_runs;
    const sweep_run first = static_cast<sweep_run>(xorshift32(x) % kinds);
    const image s0 = start_image(start, first);
    image now = s0;
    std::vector<step> steps;
    bool ok = true;
    for (uint32_t n = 0; n < length && ok; ++n) {
      step s;
      s.run = n == 0 ? first : static_cast<sweep_run>(xorshift32(x) % kinds);
      const uint32_t ops = count_ops(now, s, t);
      if (ops != 0) {  // a run refused before touching flash has nothing to cut
        s.cut_at = 1 + xorshift32(x) % ops;
        s.cut = xorshift32(x) % 5 == 4 ? ota_cut::nor : power_cuts[xorshift32(x) % 4];
        if (s.cut == ota_cut::nor) s.seed = xorshift32(x);
      }
      steps.push_back(s);
      image after;
      ok = cut_step(start, s0, now, steps, &after, t, sweep_run::plain);
      now = after;
    }
    if (ok) finish(start, s0, now, steps, sweep_run::plain, t);
  }
}

void sweep_nor(const std::vector<sweep_start>& stages, const std::vector<sweep_run>& runs, uint32_t seeds,
               sweep_share share, sweep_totals* t) {
  uint64_t unit = 0;
  for_each_start(stages, runs, [&](const sweep_start& k, sweep_run r, sweep_run recovery, const image& s0) {
    step s;
    s.run = r;
    const uint32_t n = count_ops(s0, s, t);
    const uint32_t stride = case_stride(share, k);
    for (uint32_t at = 1; at <= n; ++at) {
      const uint64_t u = unit++;
      if (!takes(share, u)) continue;
      for (uint32_t seed = 1; seed <= seeds; ++seed) {
        if (seed % stride != u % stride) continue;
        ++t->seeds;
        s.cut_at = at;
        s.cut = ota_cut::nor;
        s.seed = seed;
        image s1;
        if (!cut_step(k, s0, s0, {s}, &s1, t, recovery)) continue;
        finish(k, s0, s1, {s}, recovery, t);
      }
    }
  });
}

void sweep_worn(const std::vector<sweep_start>& stages, const std::vector<sweep_run>& runs, sweep_share share,
                sweep_totals* t) {
  uint64_t unit = 0;
  for_each_start(stages, runs, [&](const sweep_start& k, sweep_run r, sweep_run recovery, const image& s0) {
    const uint32_t stride = case_stride(share, k);
    for (uint32_t sector = J6_STAGE_BASE; sector < J6_STAGE_END; sector += J6_STAGE_SECTOR_BYTES) {
      for (const ota_wear w : {ota_wear::erase, ota_wear::program}) {
        const uint64_t u = unit++;
        if (!takes(share, u)) continue;
        step worn;
        worn.run = r;
        worn.worn_sector = sector;
        worn.wear = w;
        const outcome alone = memo().run(s0, worn, t);
        if (alone.worn_hits == 0 && alone.fault.empty()) continue;  // never meets the sector: an ordinary run
        // The run alone (at 0), then cut at every one of its operations,
        // the failure exit included; then a second run on the still worn
        // sector; then, the sector working again, the clean run.
        uint64_t cut = 0;
        for (uint32_t at = 0; at <= alone.ops; ++at) {
          for (const ota_cut c : power_cuts) {
            if (at == 0 && c != power_cuts[0]) continue;
            if (at != 0 && cut++ % stride != u % stride) continue;
            std::vector<step> steps{worn};
            steps[0].cut_at = at;
            steps[0].cut = at == 0 ? ota_cut::none : c;
            image s1;
            outcome o1;
            if (!cut_step(k, s0, s0, steps, &s1, t, recovery, &o1)) continue;
            if (o1.rc == 0) {
              t->fail("run 1 on a worn sector committed; " + sequence_text(k, steps, recovery));
              continue;
            }
            finish(k, s0, s1, steps, recovery, t);  // mended at once
            step again = worn;
            again.run = recovery;
            steps.push_back(again);
            image s2;
            outcome o2;
            if (!cut_step(k, s0, s1, steps, &s2, t, recovery, &o2)) continue;
            if (o2.rc == 0 && o2.worn_hits != 0) {
              t->fail("run 2 on a worn sector committed; " + sequence_text(k, steps, recovery));
              continue;
            }
            finish(k, s0, s2, steps, recovery, t);
          }
        }
      }
    }
  });
}

// ---- replay ---------------------------------------------------------------

namespace {

bool parse_run(const std::string& w, sweep_run* r) {
  for (const sweep_run x : sweep_all_runs()) {
    if (w == sweep_run_name(x)) {
      *r = x;
      return true;
    }
  }
  return false;
}

bool parse_step(const std::string& text, step* s) {
  std::vector<std::string> f;
  size_t from = 0;
  for (size_t at; (at = text.find('/', from)) != std::string::npos; from = at + 1) f.push_back(text.substr(from, at - from));
  f.push_back(text.substr(from));
  if (f.size() != 6 || !parse_run(f[0], &s->run)) return false;
  s->cut_at = static_cast<uint32_t>(std::strtoul(f[1].c_str(), nullptr, 10));
  bool cut_known = false;
  for (const ota_cut c : {ota_cut::none, ota_cut::before, ota_cut::after, ota_cut::torn, ota_cut::torn_tail, ota_cut::nor}) {
    if (f[2] == rig_cut_name(c)) {
      s->cut = c;
      cut_known = true;
    }
  }
  s->seed = static_cast<uint32_t>(std::strtoul(f[3].c_str(), nullptr, 10));
  bool wear_known = false;
  for (const ota_wear w : {ota_wear::none, ota_wear::erase, ota_wear::program}) {
    if (f[4] == wear_name(w)) {
      s->wear = w;
      wear_known = true;
    }
  }
  s->worn_sector = static_cast<uint32_t>(std::strtoul(f[5].c_str(), nullptr, 16));
  return cut_known && wear_known;
}

void print_stage_summary(const image& s) {
  uint32_t length = 0;
  const bool header = j6_stage_header_check(s.data(), &length);
  const uint8_t* tag = s.data() + (J6_OWNER_AT - J6_STAGE_BASE);
  std::printf("    header %s", header ? "valid" : "invalid");
  if (header) std::printf(" (length %u)", length);
  std::printf(", commit record %s, owner tag ",
              j6_commit_record_check(s.data() + (J6_COMMIT_AT - J6_STAGE_BASE)) ? "valid" : "invalid");
  for (uint32_t i = 0; i < J6_OWNER_BYTES; ++i) std::printf("%02X", tag[i]);
  uint32_t erased = 0;
  for (uint8_t b : s) erased += b == 0xFF ? 1 : 0;
  std::printf(", %u of %u bytes erased\n", erased, J6_STAGE_BYTES);
}

}  // namespace

int sweep_replay(const std::vector<std::string>& words) {
  if (words.size() < 2) return 2;
  sweep_start start;
  bool found = false;
  for (const sweep_start& k : sweep_rig_stages()) {
    if (words[0] == rig_stage_name(k.kind)) {
      start = k;
      found = true;
    }
  }
  if (gen_stage_parse(words[0], &start.gen)) {
    start.generated = true;
    found = true;
  }
  sweep_run final_run = sweep_run::plain;
  if (!found || words.back().rfind("final=", 0) != 0 || !parse_run(words.back().substr(6), &final_run)) return 2;
  std::vector<step> steps;
  for (size_t i = 1; i + 1 < words.size(); ++i) {
    step s;
    if (!parse_step(words[i], &s)) {
      std::fprintf(stderr, "replay: cannot read step '%s'\n", words[i].c_str());
      return 2;
    }
    steps.push_back(s);
  }
  sweep_totals t;
  image now = start_image(start, steps.empty() ? final_run : steps[0].run);
  std::printf("start %s%s%s\n", sweep_start_name(start).c_str(), start.generated ? ": " : "",
              start.generated ? gen_stage_describe(start.gen).c_str() : "");
  print_stage_summary(now);
  steps.push_back(step{});
  steps.back().run = final_run;
  for (size_t i = 0; i < steps.size(); ++i) {
    image after;
    const outcome o = play_step(now, steps[i], &after, &t);
    std::printf("run %zu %s: rc=%d flash operations=%u worn hits=%u%s%s\n", i + 1, step_text(steps[i]).c_str(), o.rc,
                o.ops, o.worn_hits, o.fault.empty() ? "" : ", BROKEN: ", o.fault.c_str());
    for (uint32_t k = 0; k < o.ops && k < J6_EMU_OP_LOG; ++k) {
      const ota_emu_op& op = ota_emu_ops[k];
      std::printf("    op %u %s 0x%05X+%u%s\n", k + 1, op.erase ? "erase" : "prog", op.address, op.length,
                  k + 1 == steps[i].cut_at ? "  <- cut" : "");
    }
    print_stage_summary(after);
    now = after;
  }
  return 0;
}
