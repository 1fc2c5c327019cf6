// The timing programs' clock: the workstation's monotonic clock in seconds.
#pragma once

#include <ctime>

inline double monotonic_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
