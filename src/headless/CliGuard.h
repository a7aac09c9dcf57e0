#pragma once
// What keeps an unattended run from hanging or being cut off half-way:
// - a watchdog thread that ends the process when the event loop has not turned for
//   `callMs` (a library call that never returns), printing `timeoutLine` first;
// - Ctrl-C and SIGTERM: before the terminal is written they end the process at once
//   (exit 130, `interruptLine`); once it is written they are counted and the run stops at
//   its next safe point (Interrupts()).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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
  // From now on an interrupt no longer ends the run at once.
  void SetWriting(bool writing);
  int Interrupts() const;

 private:
  void Watch();
  [[noreturn]] void Leave(const std::string& line, int code);

  uint64_t m_callMs;
  int m_fd;
  Lines m_lines;
  std::atomic<uint64_t> m_lastBeat;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  bool m_stop = false;
  std::thread m_thread;
};
