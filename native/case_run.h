// What a checker's comparison loop answers: how many cases it compared and
// the first case the rule under test got wrong, if any.  The loops stop at
// that case, so it is counted.
#pragma once

#include <cstdint>
#include <optional>

template <class Case>
struct case_run {
  uint64_t cases = 0;
  std::optional<Case> mismatch;
};
