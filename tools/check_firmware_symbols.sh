#!/usr/bin/env bash
# Fails when any of the given firmware libraries references the heap
# (malloc, free, operator new/delete), exceptions, or standard I/O.
# usage: check_firmware_symbols.sh NM LIB...
set -euo pipefail
nm_tool=$1; shift
forbidden='^(malloc|calloc|realloc|free|posix_memalign|aligned_alloc|operator new.*|operator delete.*|__cxa_throw|__cxa_allocate_exception|__cxa_begin_catch|printf|fprintf|vprintf|vfprintf|sprintf|snprintf|puts|fputs|putchar|fputc|fwrite|fread|fopen|fclose|fflush|perror|stdout|stderr|stdin|std::cout|std::cerr|std::basic_ostream.*|std::ios_base.*|__printf_chk|__fprintf_chk|__sprintf_chk|__snprintf_chk)$'
status=0
for lib in "$@"; do
  bad=$("$nm_tool" --undefined-only --demangle "$lib" 2>/dev/null | awk '$1=="U"{ $1=""; sub(/^ /,""); print }' | grep -E "$forbidden" | sort -u || true)
  if [ -n "$bad" ]; then
    echo "$lib references what firmware must not use:"
    echo "$bad" | sed 's/^/  /'
    status=1
  fi
done
[ $status -eq 0 ] && echo "firmware libraries are heap-free and I/O-free: $*"
exit $status
