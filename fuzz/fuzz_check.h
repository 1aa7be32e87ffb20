#pragma once

#include <cstdlib>

// A property that every input must keep; breaking it is a finding.
inline void require(bool property) {
  if (!property) std::abort();
}
