#!/usr/bin/env bash
# The verdict table must catch what it exists to catch: a wrong success
# line, a short report, a crash, a golden mismatch and an a/b pair that
# disagrees.  Stand-in programs in a scratch build directory play each
# fault; every other program is absent, which is no failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/native"
stub() {  # stub NAME SCRIPT-BODY
  printf '#!/usr/bin/env bash\n%s\n' "$2" >"$scratch/native/$1"
  chmod +x "$scratch/native/$1"
}
cases() { for ((i = 0; i < 128; i++)); do printf 'case %d %016x\n' $i $((i * 7919 + $1)); done; }
failures=0
expect() {  # expect WHAT PATTERN: the table (or failure list) must show it
  if ! grep -Eq -- "$2" "$scratch/table"; then
    echo "verdicts did not show $1 (looked for: $2)"
    failures=$((failures + 1))
  fi
}
run() { "$root/tools/verdicts.sh" "$scratch" >"$scratch/table" 2>/dev/null; }

# 1. All stand-ins good: exit 0.
stub divexact "echo '250000 signed reverb/sag comparisons: EXACT'"
stub pcmgold "cat '$root/tests/golden/pcmgold.txt' 2>/dev/null || printf 'mode=%d safe=%d golden=0123456789abcdef\n' 0 0 0 1 1 0 1 1"
stub edgeprint_a "$(declare -f cases); cases 1"
stub edgeprint_b "$(declare -f cases); cases 1"
stub densebench_c "printf '%s,%s,1.500\n' 3 0 3 1 6 0 6 1 9 0 9 1 12 0 12 1"
run
status=$?
[ $status -eq 0 ] || { echo "all-good stand-ins: exit $status"; cat "$scratch/table"; failures=$((failures + 1)); }
expect "a passing checker" '^divexact +A +PASS'
expect "an identical pair" '^edgeprint_a +a +PASS +identical'
expect "a timing figure" '^densebench_c +c +1\.500 ns/frame'
expect "an absent program" '^mixload +A +absent'

# 2. Each fault on its own must fail the job and be named.
fault() {  # fault NAME BODY PATTERN
  local keep
  keep=$(cat "$scratch/native/$1" 2>/dev/null || true)
  stub "$1" "$2"
  run
  local status=$?
  [ $status -eq 1 ] || { echo "$1 fault: exit $status, expected 1"; failures=$((failures + 1)); }
  expect "$1 fault" "$3"
  if [ -n "$keep" ]; then printf '%s\n' "$keep" >"$scratch/native/$1"; else rm -f "$scratch/native/$1"; fi
}
fault divexact "echo '250000 signed reverb/sag comparisons: CLOSE'" 'divexact: no success line'
fault divexact 'kill -ABRT $$' 'divexact: exit status 134'
fault lcddamage "echo 'PASS: V3.7 LCD row-damage detection, full refresh, bounded spans'; echo extra" 'lcddamage: printed 2 lines'
fault edgeprint_b "$(declare -f cases); cases 2" 'edgeprint_a +a +PASS +DIFFER from line 1'
fault edgeprint_b "$(declare -f cases); cases 1 | head -n 127" 'edgeprint_b: printed 127 lines, expected 128'
fault densebench_c "printf '%s,%s,fast\n' 3 0 3 1 6 0 6 1 9 0 9 1 12 0 12 1" 'densebench_c: line 1 is not a report line'
if [ -f "$root/tests/golden/pcmgold.txt" ]; then
  fault pcmgold "sed '1s/golden=./golden=x/' '$root/tests/golden/pcmgold.txt'" 'pcmgold: line 1 is not a report line'
  fault pcmgold "sed '1s/golden=\(.\)/golden=\1\1/; 1s/.\$//' '$root/tests/golden/pcmgold.txt'" 'pcmgold: differs from tests/golden/pcmgold.txt'
fi

# 3. A build that fails still ends in the table, on standard output alone:
# the header, every program not run, and the build named under failures:.
mkdir -p "$scratch/bin"
printf '#!/bin/sh\necho "ninja: build stopped: subcommand failed." >&2\nexit 1\n' >"$scratch/bin/ninja"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
chmod +x "$scratch/bin/ninja" "$scratch/bin/cmake"
PATH="$scratch/bin:$PATH" "$root/tools/main-job" "$scratch/never-built" >"$scratch/table" 2>"$scratch/err"
status=$?
[ $status -eq 1 ] || { echo "failed build: main-job exit $status, expected 1"; failures=$((failures + 1)); }
expect "the table header after a failed build" '^program +variant +verdict'
expect "programs not run after a failed build" '^legacyhash +A +not run \(build failed\)'
expect "the build under failures:" "^  build: 'ninja -C $scratch/never-built' exited 1"
expect "the failed job's last line" '^main job: FAILED$'
if grep -q -e '^==' -e 'ninja: build stopped' "$scratch/table"; then
  echo "failed build: progress or build output on standard output"
  failures=$((failures + 1))
fi
grep -q 'ninja: build stopped' "$scratch/err" || { echo "failed build: the build's message is not on standard error"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "verdict checks: all caught" || echo "verdict checks: $failures missed"
[ $failures -eq 0 ]
