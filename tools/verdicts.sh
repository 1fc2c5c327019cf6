#!/usr/bin/env bash
# Runs the host programs of a build directory and prints a summary table.
set -uo pipefail
dir=${1:-build}
fail=0
printf '%-16s %-8s %s\n' program variant verdict
for p in divexact rampexact gainexact; do
  exe=$dir/native/$p
  [ -x "$exe" ] || continue
  if out=$("$exe" 2>&1); then v=PASS; else v=FAIL; fail=1; fi
  printf '%-16s %-8s %s\n' "$p" A "$v"
done
exit $fail
