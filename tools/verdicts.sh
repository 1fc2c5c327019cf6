#!/usr/bin/env bash
# Runs every host program of a build directory and prints one summary
# table: program, render variant, verdict, and for the programs built once
# per variant whether the two builds printed identical lines.
#
#   tools/verdicts.sh [BUILD_DIR [EMULATOR...]]   (default: build)
#   tools/verdicts.sh --not-run STEP REASON        the table of a main job
#                        whose STEP (set-up, configure, build) failed: every
#                        program "not run", the step under failures:, exit 1
#
# EMULATOR, when given, is the command that runs the build's programs (a
# cross-built tree, see tools/armhf-tests).
#
# Verdicts: PASS or FAIL for the checking programs; for the fingerprint
# programs PASS means they ran and printed the expected number of well-formed
# lines (pcmgold also has to match tests/golden/pcmgold.txt when present);
# the timing programs show their figure, the mean nanoseconds per stereo
# frame, with every line in timing tables printed before the summary.  A program that is not
# built is listed as absent.  Exits 1 when any verdict is FAIL or a pair of
# variant builds disagrees.  Progress goes to standard error.
set -uo pipefail
cd "$(dirname "$0")/.."
not_run=()
if [ "${1:-}" = --not-run ]; then
  not_run=("$2" "$3")
  set -- .
fi
dir=${1:-build}
[ $# -gt 0 ] && shift
emulator=("$@")
[ -d "$dir" ] || { echo "verdicts: no build directory $dir" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name@variant@lines@pattern of every line but the success line@success line ('~' prefix: a pattern)
programs=(
  'mixload@A@17@^relief=[01] wave=[01] rock=[01] FX=[01] peak=[0-9]+$@J6 V3.3: 16 dense-chord, full-register, full FX combinations PASS'
  'sawswitch@A@1@@J6 V3.3: full saw, return to organ, V6 project padding, HOME+FX chord: PASS'
  'pcmgold@A@4@^mode=[01] safe=[01] golden=[0-9a-f]{16}$@'
  'edgeprint_a@a@128@^case [0-9]+ [0-9a-f]{16}$@'
  'edgeprint_b@b@128@^case [0-9]+ [0-9a-f]{16}$@'
  'polyprint_a@a@96@^voice=[0-9]+ cfg=[0-7] [0-9a-f]{16}$@'
  'polyprint_b@b@96@^voice=[0-9]+ cfg=[0-7] [0-9a-f]{16}$@'
  'stateprint_a@a@96@^n=[0-9]+ safe=[01] saw=[01] leak=[01] fx=[01] pcm=[0-9a-f]{16} state=[0-9a-f]{16}$@'
  'stateprint_b@b@96@^n=[0-9]+ safe=[01] saw=[01] leak=[01] fx=[01] pcm=[0-9a-f]{16} state=[0-9a-f]{16}$@'
  'burstbench_a@a@8@^(3|6|9|12),(B3|ROCK),[0-9]+\.[0-9]{3}$@'
  'burstbench_b@b@8@^(3|6|9|12),(B3|ROCK),[0-9]+\.[0-9]{3}$@'
  'densebench_c@c@8@^(3|6|9|12),[01],[0-9]+\.[0-9]{3}$@'
  'densebench_b@b@8@^(3|6|9|12),[01],[0-9]+\.[0-9]{3}$@'
  'rockperc@A@2@^PASS: mono envelope, all held upper notes, single trigger, lower separation, release$@~^PASS: safe ROCK responds to GAIN/DRIVE/CABINET, distinct from B3, peak=[0-9]+$'
  'filtexact@A@1@@PASS 2500090 exact Q15 signed-division cases (including INT32_MIN); 3145728 exhaustive softclip LUT interpolations'
  'divexact@A@1@@250000 signed reverb/sag comparisons: EXACT'
  'rampexact@A@1@@J6 V3.0: 250000 exact ramp comparisons and signed abs boundaries PASS'
  'legacyhash@A@1@@PASS: V3.7 -> V3.8 bit-exact single-key B3/SAFE PCM hash=87a297fbf56dda4d'
  'gainexact@A@1@@PASS: 1851968 exact signed PCM/gain equivalence cases, all output integers match'
  'otareplay@-@suite@@'
  'lcddamage@-@1@@PASS: V3.7 LCD row-damage detection, full refresh, bounded spans'
)

fail=0
declare -A verdict=() pair=() why=()
now() { date +%s.%N; }

# check NAME LINES PATTERN SUCCESS: judges $work/NAME.out; sets why[NAME] on failure.
check() {
  local name=$1 want=$2 pattern=$3 success=$4 out=$work/$1.out
  local -a lines=()
  mapfile -t lines <"$out"
  if [ ${#lines[@]} -ne "$want" ]; then
    why[$name]="printed ${#lines[@]} lines, expected $want"
    return 1
  fi
  local body=$want i
  [ -n "$success" ] && body=$((want - 1))
  for ((i = 0; i < body; i++)); do
    if ! [[ ${lines[i]} =~ $pattern ]]; then
      why[$name]="line $((i + 1)) is not a report line: ${lines[i]}"
      return 1
    fi
  done
  [ -z "$success" ] && return 0
  local last=${lines[want - 1]}
  if [[ $success == "~"* ]]; then
    [[ $last =~ ${success:1} ]] && return 0
  else
    [[ $last == "$success" ]] && return 0
  fi
  why[$name]="no success line; last line: $last"
  return 1
}

# mean ns/frame over the third comma field
mean_figure() { awk -F, '{ s += $3; n++ } END { if (n) printf "%.3f ns/frame (mean of %d)", s / n, n }' "$1"; }

total=${#programs[@]}
index=0
for entry in "${programs[@]}"; do
  IFS='@' read -r name variant want pattern success <<<"$entry"
  index=$((index + 1))
  exe=$dir/native/$name
  if [ ${#not_run[@]} -gt 0 ]; then
    verdict[$name]="not run (${not_run[0]} failed)"
    fail=1
    continue
  fi
  printf '[%2d/%d] %-13s ' "$index" "$total" "$name" >&2
  if [ ! -x "$exe" ]; then
    verdict[$name]=absent
    echo "absent (not built)" >&2
    continue
  fi
  start=$(now)
  if [ "$want" = suite ]; then
    echo "container suite (tools/ota-suite):" >&2
    tools/ota-suite "$dir" "${emulator[@]}" 2>"$work/$name.err" | tee "$work/$name.out" | sed 's/^/         /' >&2
    rc=${PIPESTATUS[0]}
    cases=$(tail -n 1 "$work/$name.out" | grep -Eo '[0-9]+ cases' || true)
    if [ $rc -eq 0 ]; then
      verdict[$name]="PASS${cases:+ ($cases)}"
    else
      verdict[$name]=FAIL
      why[$name]="tools/ota-suite exited $rc: $(grep -m1 -v '^ok' "$work/$name.out" | cut -c1-200 || true)"
    fi
  else
    "${emulator[@]}" "$exe" >"$work/$name.out" 2>"$work/$name.err"
    rc=$?
    if [ $rc -ne 0 ]; then
      verdict[$name]=FAIL
      why[$name]="exit status $rc: $(head -c 300 "$work/$name.err" | head -n 3 | tr '\n' ' ')"
    elif ! check "$name" "$want" "$pattern" "$success"; then
      verdict[$name]=FAIL
    elif [[ $name == *bench* ]]; then
      verdict[$name]=$(mean_figure "$work/$name.out")
    elif [ $name = pcmgold ] && [ -f tests/golden/pcmgold.txt ]; then
      if cmp -s "$work/$name.out" tests/golden/pcmgold.txt; then
        verdict[$name]="PASS (matches golden)"
      else
        verdict[$name]=FAIL
        why[$name]="differs from tests/golden/pcmgold.txt: $(diff "$work/$name.out" tests/golden/pcmgold.txt | grep -m1 '^<' || true)"
      fi
    else
      verdict[$name]=PASS
    fi
  fi
  [[ ${verdict[$name]} == FAIL ]] && fail=1
  awk -v v="${verdict[$name]}" -v a="$start" -v b="$(now)" 'BEGIN { printf "%s (%.1f s)\n", v, b - a }' >&2
done

# The a/b builds of one program must print identical lines; the timing
# programs are compared side by side in the timing tables instead.
for base in edgeprint polyprint stateprint; do
  a=${base}_a b=${base}_b
  if [[ ! -f $work/$a.out || ! -f $work/$b.out ]]; then
    p="-"
  elif cmp -s "$work/$a.out" "$work/$b.out"; then
    p=identical
  else
    n=$(diff <(cat -n "$work/$a.out") <(cat -n "$work/$b.out") | grep -m1 '^[<>]' | awk '{print $2}')
    p="DIFFER from line ${n:-?}"
    fail=1
  fi
  pair[$a]=$p pair[$b]=$p
done
for n in burstbench_a burstbench_b densebench_c densebench_b; do
  [ -f "$work/$n.out" ] && pair[$n]="timing above"
done

# Every timing line side by side: the same load on two builds.
timing() {
  local x=$1 y=$2 label=$3
  [ -s "$work/$x.out" ] || [ -s "$work/$y.out" ] || return 0
  echo
  printf '%-16s %14s %14s   (ns per stereo frame)\n' "$label" "$x" "$y"
  paste -d'|' <(cat "$work/$x.out" 2>/dev/null) <(cat "$work/$y.out" 2>/dev/null) |
    awk -F'|' -v kind="$label" '{
      split($1, p, ","); split($2, q, ",");
      key = (p[1] != "" ? p[1] "," p[2] : q[1] "," q[2]);
      if (kind == "densebench") { split(key, k, ","); key = k[1] " notes, leak " k[2] }
      else { split(key, k, ","); key = k[1] " notes " k[2] }
      printf "%-16s %14s %14s\n", key, p[3], q[3] }'
}
timing burstbench_a burstbench_b burstbench
timing densebench_c densebench_b densebench

if [ ${#why[@]} -gt 0 ] || [ ${#not_run[@]} -gt 0 ]; then
  echo
  echo "failures:"
  [ ${#not_run[@]} -gt 0 ] && echo "  ${not_run[0]}: ${not_run[1]}"
  for entry in "${programs[@]}"; do
    IFS='@' read -r name _ <<<"$entry"
    [ -n "${why[$name]:-}" ] && echo "  $name: ${why[$name]}"
  done
fi
echo
printf '%-13s %-8s %-38s %s\n' program variant verdict "a/b builds"
printf '%-13s %-8s %-38s %s\n' ------------- ------- -------------------------------------- ----------
for entry in "${programs[@]}"; do
  IFS='@' read -r name variant _ <<<"$entry"
  printf '%-13s %-8s %-38s %s\n' "$name" "$variant" "${verdict[$name]}" "${pair[$name]:--}"
done

echo
if [ $fail -eq 0 ]; then echo "main job: all verdicts pass"; else echo "main job: FAILED"; fi
exit $fail
