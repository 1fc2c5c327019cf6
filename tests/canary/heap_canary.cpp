// Deliberately breaks the firmware rules, so that the symbol check is seen
// to catch a heap allocation and a print.
#include <cstdio>
int* heap_canary() {
  std::puts("canary");
  return new int(6);
}
