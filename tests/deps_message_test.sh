#!/usr/bin/env bash
# tools/deps.sh as a user who cannot install, on a machine that lacks the
# build tools: without sudo, and with a sudo that wants a password or
# refuses the user.  Each time it must name every package and the command
# to run as root on standard error, print nothing on standard output, and
# stop with status 1 (never at a password prompt, never on a missing sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# A PATH holding only bash, an id that answers a normal user's number and,
# in the second case, a sudo that refuses as a real one does under -n.
ln -s "$(command -v bash)" "$bin/bash"
printf '#!%s\necho 1000\n' "$(command -v bash)" >"$bin/id"
chmod +x "$bin/id"
all=$("$root/tools/deps.sh" --list)
failures=0
check() {  # check CASE REASON
  local status=0 out err
  out=$(PATH="$bin" "$bin/bash" "$root/tools/deps.sh" 2>"$bin/err") || status=$?
  err=$(cat "$bin/err")
  problem() { echo "$1: $2"; echo "$err"; failures=$((failures + 1)); }
  [ $status -eq 1 ] || problem "$1" "exit status $status, expected 1"
  [ -z "$out" ] || problem "$1" "printed on standard output: $out"
  grep -qF "missing: $all" <<<"$err" || problem "$1" "does not name every package ($all)"
  grep -qF "apt-get install -y --no-install-recommends $all" <<<"$err" || problem "$1" "no root command"
  grep -qF "$2" <<<"$err" || problem "$1" "does not say why ($2)"
  ! grep -q -e "command not found" -e "password is required" -e "installing with" <<<"$err" ||
    problem "$1" "went on past the check"
}
check "no sudo" "has no sudo"
printf '#!%s\necho "sudo: a password is required" >&2\nexit 1\n' "$(command -v bash)" >"$bin/sudo"
chmod +x "$bin/sudo"
check "sudo asking for a password" "does not let this user in without a password"
[ $failures -eq 0 ]
