#include "cli/CliGuard.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "cli/CliExitCodes.h"

namespace {

uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

CliGuard::CliGuard(uint64_t callMs, int fd, Lines lines, bool watchdog)
    : m_callMs(callMs), m_fd(fd), m_lines(std::move(lines)), m_lastBeat(SteadyMs()) {
  if (watchdog)
    m_thread = std::thread([this] { Watch(); });
  else
    m_callMs = 0;
}

CliGuard::~CliGuard() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_wake.notify_all();
  if (m_thread.joinable()) m_thread.join();
}

CliGuard::StopsIgnoredAtEnd::~StopsIgnoredAtEnd() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &ignore, nullptr);
}

void CliGuard::Beat() {
  m_lastBeat = SteadyMs();
}

bool CliGuard::BeginWriting() {
  int expected = kUntouched;
  return m_state.compare_exchange_strong(expected, kWriting) || expected == kWriting;
}

int CliGuard::Interrupts() const {
  return StopSignals::Count();
}

void CliGuard::Leave(const std::string& line, int code) {
  const std::string text = line + "\n";
  if (::write(m_fd, text.data(), text.size()) < 0) {
    // Nothing more can be said.
  }
  ::_exit(code);
}

// Wakes ten times a second: an interrupt before the writing ends the run at once, even
// while the main thread waits in a library call; so does an event loop that stopped turning.
void CliGuard::Watch() {
  std::unique_lock<std::mutex> lock(m_mutex);
  while (!m_stop) {
    m_wake.wait_for(lock, std::chrono::milliseconds(100));
    if (m_stop) break;
    int untouched = kUntouched;
    if (Interrupts() > 0 && m_state.compare_exchange_strong(untouched, kLeaving))
      Leave(m_lines.interrupted(), kCliInterrupted);
    if (m_callMs != 0 && SteadyMs() > m_lastBeat + m_callMs) {
      m_state = kLeaving;
      Leave(m_lines.timedOut(), kCliTimedOut);
    }
  }
}
