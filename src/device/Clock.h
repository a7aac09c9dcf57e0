#pragma once
// Time as the hosts see it: the script host runs a virtual clock, the others the real one.
#include <cstdint>

class Clock {
 public:
  virtual ~Clock() = default;
  virtual uint64_t NowMs() const = 0;
};

class SteadyClock : public Clock {
 public:
  uint64_t NowMs() const override;
};
