#!/usr/bin/env bash
# Fails when the object code of the given x86-64 libraries does any
# floating-point arithmetic: x87 instructions, or SSE/AVX instructions that
# compute on single or double values (add, sub, mul, div, sqrt, min, max,
# compare, convert, round, fused multiply-add).  Moves, shuffles and bit
# operations of the ...ps forms only carry integer lanes and are allowed.
# usage: check_no_float_ops.sh OBJDUMP LIB...
set -euo pipefail
objdump_tool=$1; shift
pattern='^v?(add|sub|mul|div|sqrt|rsqrt|rcp|min|max|cmp|u?comi|hadd|hsub|dp|round|fn?m(add|sub)[0-9]*)(s|p)(s|d)$|^v?cvt|^f[a-z]+$'
status=0
for lib in "$@"; do
  # A file that cannot be disassembled is a failure, not a clean file.
  if ! code=$("$objdump_tool" -d --no-show-raw-insn "$lib"); then
    echo "$lib: cannot be disassembled"
    status=1
    continue
  fi
  bad=$(awk -F '\t' 'NF >= 2 && $1 ~ /^ *[0-9a-f]+: *$/ { split($2, m, " "); print m[1] }' <<<"$code" |
        grep -E "$pattern" | grep -vE '^(fs|fence)' | sort | uniq -c || true)
  if [ -n "$bad" ]; then
    echo "$lib does floating-point arithmetic:"
    echo "$bad" | sed 's/^/  /'
    status=1
  fi
done
[ $status -eq 0 ] && echo "no floating-point arithmetic in: $*"
exit $status
