#pragma once
#include "device/Clock.h"

// Scenario time: starts at 0 and moves only when the script host advances it.
class VirtualClock : public Clock {
 public:
  uint64_t NowMs() const override { return m_now; }
  void Set(uint64_t now) { m_now = now; }

 private:
  uint64_t m_now = 0;
};
