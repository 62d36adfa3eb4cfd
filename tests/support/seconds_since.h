// The time a step took, for checks that it ended within a bound (refused in
// under a second, answered before the reader's silence ran out).
#pragma once

#include <chrono>

namespace vrtest {

inline double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace vrtest
