#pragma once
// The signals that ask a run to stop (SIGINT, SIGTERM, SIGHUP: Ctrl-C, kill, logout, a dropped
// SSH session) are counted instead of ending the process, so that the run stops at its next
// safe point: at once while the terminal's flash is untouched, after the part otherwise.
// SIGPIPE is ignored: a closed standard output ends the printing, not the installation.
// One object per process; the window and the fleet's console loop watch WakeFd() to hear of
// a signal in their event loops.
#include <csignal>
#include <vector>

class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // How many stop signals arrived so far, and the last of them.
  static int Count();
  static int Last();
  // Readable after each signal; Take() or Drain() empties it. -1 when it could not be made.
  int WakeFd() const;
  // The signals that arrived since the last call, in order.
  std::vector<int> Take() const;
  void Drain() const { (void)Take(); }

 private:
  struct sigaction m_old[3]{};
  struct sigaction m_oldPipe {};
};
