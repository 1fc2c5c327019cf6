#include "plugin_alloc_hook.h"

#include "address_sanitizer.h"

#include <cstddef>

namespace {

thread_local int watching = 0;
thread_local uint64_t allocations = 0;

void note_allocation() {
  if (watching > 0) ++allocations;
}

}  // namespace

#if J6_ADDRESS_SANITIZER
// The sanitizer runtime's hook, declared here because not every compiler
// ships the header that declares it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void on_malloc(const volatile void*, size_t) { note_allocation(); }
void on_free(const volatile void*) {}
[[maybe_unused]] const int installed = __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
}  // namespace

#else
// glibc lets a program replace malloc, calloc, realloc and free; the
// originals stay reachable under their __libc_ names.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
  note_allocation();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t m) {
  note_allocation();
  return __libc_calloc(n, m);
}
void* realloc(void* p, size_t n) {
  note_allocation();
  return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n) {
  note_allocation();
  return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) {
  note_allocation();
  return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n) {
  note_allocation();
  void* p = __libc_memalign(a, n);
  if (p == nullptr) return 12;  // ENOMEM
  *out = p;
  return 0;
}
void free(void* p) { __libc_free(p); }
}
#endif

alloc_watch::alloc_watch() : start_(allocations) { ++watching; }
alloc_watch::~alloc_watch() { --watching; }
uint64_t alloc_watch::count() const { return allocations - start_; }
