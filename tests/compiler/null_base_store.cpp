// A fault of GCC 12.2 (Debian 12.2.0-14) on x86-64 at -O1, -O2 and -O3:
// the loop in start() is compiled away.  ivopts gives the byte array
// `wheel` and the word array `phase` one induction variable, s + k, and
// writes the store to s->phase[k] as MEM[0B + 184 + (-3 * s) + 4 * (s + k)],
// an address based on a literal null pointer; the late local pure-const
// pass takes that for a null dereference ("NULL memory access; terminating
// BB" in -fdump-tree-local-pure-const2), ignores the store, declares
// start() pure, and the caller deletes the call.  Clang, GCC at -O0, -Og
// and -Os, and the ARM cross compilers of the same version compile it
// right.  The render core met it in set_start (engine/render_fast.cpp).
//
// Prints "right" and exits 0 when compiled right, "WRONG" and 1 otherwise.
// tools/differential-levels builds it with each compiler and level it tests.
#include <cstdio>

struct set {
  unsigned char count;
  unsigned char pad[91];
  unsigned char wheel[91];
  unsigned phase[91];
};

unsigned table[91];

__attribute__((noinline)) void start(set* s, unsigned c0) {
  for (unsigned char k = 0; k < s->count; ++k) s->phase[k] = table[s->wheel[k]] + c0;
}

int main() {
  for (unsigned w = 0; w < 91; ++w) table[w] = w;
  set s;
  s.count = 3;
  for (unsigned char k = 0; k < 3; ++k) s.wheel[k] = static_cast<unsigned char>(k + 1), s.phase[k] = 0;
  start(&s, 4);
  const bool right = s.phase[0] == 5 && s.phase[1] == 6 && s.phase[2] == 7;
  std::printf("%s: phase %u %u %u, want 5 6 7\n", right ? "right" : "WRONG", s.phase[0], s.phase[1], s.phase[2]);
  return right ? 0 : 1;
}
