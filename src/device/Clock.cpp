/*
 * Reads the monotonic clock, so wall-clock adjustments never make time jump.
 */
#include "device/Clock.h"

#include <chrono>

uint64_t SteadyClock::NowMs() const {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
