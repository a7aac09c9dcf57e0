#pragma once
// What keeps an unattended run from hanging or being cut off half-way:
// - a watchdog thread that ends the process when the event loop has not turned for
//   `callMs` (a library call that never returns), printing `timeoutLine` first;
// - SIGINT, SIGTERM and SIGHUP (install/StopSignals.h): before the terminal is written they end
//   the process at once (exit 130, `interrupted`); once it is written they are counted and the
//   run stops at its next safe point (Interrupts()). SIGPIPE is ignored.
// The watchdog thread and the main thread decide through one atomic state: the main thread
// starts writing only by moving it from "untouched" to "writing", the watchdog ends the run
// only by moving it from "untouched" to "leaving"; whoever moves first wins, so the process
// never ends while the start of a transfer is on its way to the terminal.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "install/StopSignals.h"

class CliGuard {
 public:
  struct Lines {
    std::function<std::string()> interrupted;  // printed on an interrupt before the writing
    std::function<std::string()> timedOut;     // printed when the loop stalls
  };
  // fd: where the lines go (standard output for --json, standard error otherwise).
  CliGuard(uint64_t callMs, int fd, Lines lines, bool watchdog = true);
  ~CliGuard();
  CliGuard(const CliGuard&) = delete;
  CliGuard& operator=(const CliGuard&) = delete;

  void Beat();
  // From now on an interrupt no longer ends the run at once. False when the watchdog is
  // ending the run already: the terminal must not be touched.
  bool BeginWriting();
  int Interrupts() const;

 private:
  void Watch();
  [[noreturn]] void Leave(const std::string& line, int code);

  uint64_t m_callMs;
  int m_fd;
  Lines m_lines;
  enum State : int { kUntouched, kWriting, kLeaving };
  // Declared before m_signals so that it ends after them: once the run has told its outcome,
  // a late stop signal has nothing left to stop and must not turn that outcome into a death
  // by signal on the way out of the program.
  struct StopsIgnoredAtEnd {
    ~StopsIgnoredAtEnd();
  } m_stopsIgnoredAtEnd;
  StopSignals m_signals;
  std::atomic<int> m_state{kUntouched};
  std::atomic<uint64_t> m_lastBeat;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};
