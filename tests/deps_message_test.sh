#!/usr/bin/env bash
# tools/deps.sh as a user without root and without sudo, on a machine that
# lacks the build tools: it must name the packages and the command to run
# as root, and stop with status 1 (not fail on a missing sudo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# A PATH holding only bash and an id that answers a normal user's number.
ln -s "$(command -v bash)" "$bin/bash"
printf '#!%s\necho 1000\n' "$(command -v bash)" >"$bin/id"
chmod +x "$bin/id"
status=0
out=$(PATH="$bin" "$bin/bash" "$root/tools/deps.sh" 2>&1) || status=$?
echo "$out"
[ $status -eq 1 ] || { echo "exit status $status, expected 1"; exit 1; }
grep -q "missing: cmake ninja-build g++ binutils" <<<"$out"
grep -q "as root, run:  apt-get update && apt-get install -y cmake" <<<"$out"
! grep -q "command not found" <<<"$out"
