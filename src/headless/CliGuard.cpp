#include "headless/CliGuard.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "headless/CliExitCodes.h"

namespace {

volatile sig_atomic_t g_interrupts = 0;
volatile sig_atomic_t g_writing = 0;
struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};

void OnInterrupt(int) {
  g_interrupts = g_interrupts + 1;
}

uint64_t SteadyMs() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

CliGuard::CliGuard(uint64_t callMs, int fd, Lines lines, bool watchdog)
    : m_callMs(callMs), m_fd(fd), m_lines(std::move(lines)), m_lastBeat(SteadyMs()) {
  g_interrupts = 0;
  g_writing = 0;
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &g_oldInt);
  sigaction(SIGTERM, &action, &g_oldTerm);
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
  sigaction(SIGINT, &g_oldInt, nullptr);
  sigaction(SIGTERM, &g_oldTerm, nullptr);
}

void CliGuard::Beat() {
  m_lastBeat = SteadyMs();
}

void CliGuard::SetWriting(bool writing) {
  g_writing = writing ? 1 : 0;
}

int CliGuard::Interrupts() const {
  return g_interrupts;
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
    if (g_interrupts > 0 && g_writing == 0) Leave(m_lines.interrupted(), kCliInterrupted);
    if (m_callMs != 0 && SteadyMs() > m_lastBeat + m_callMs) Leave(m_lines.timedOut(), kCliTimedOut);
  }
}
