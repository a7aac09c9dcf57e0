#pragma once
// Keeps the machine awake while a part is written: a logind inhibitor lock (sleep, idle,
// shutdown and the lid, suspend, hibernate and power keys; mode "block") taken on the system
// bus. A closed lid or an idle suspend would stop the host in the middle of a part. logind
// holds the lock as long as the descriptor it handed out stays open.
#include <string>

class SleepInhibitor {
 public:
  SleepInhibitor() = default;
  ~SleepInhibitor();
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // Asks logind for the lock unless it is held; false, with `problem` saying why, when there is
  // no system bus or no logind on it (the installation goes on all the same).
  bool Take(std::string* problem);
  void Release();
  bool Held() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
};
