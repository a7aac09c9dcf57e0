/*
 * Turns stop signals into a count, a last number and bytes in a pipe. The handler touches only
 * lock-free atomics and write(), while an event loop waits on the read end and Take() empties it.
 * The state is global because a handler receives no object.
 */
#include "install/StopSignals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int kStopSignals[3] = {SIGINT, SIGTERM, SIGHUP};

// Lock-free atomics: safe in a handler, and read by any thread without a race.
std::atomic<int> g_count{0};
std::atomic<int> g_last{0};
std::atomic<int> g_wakeWrite{-1};
int g_wakeRead = -1;
static_assert(std::atomic<int>::is_always_lock_free);

void OnStopSignal(int signal) {
  // write() may change errno, which the interrupted code may be about to read.
  const int saved = errno;
  g_last.store(signal);
  g_count.fetch_add(1);
  const int fd = g_wakeWrite.load();
  if (fd >= 0) {
    const auto byte = static_cast<unsigned char>(signal);
    (void)!::write(fd, &byte, 1);  // a full pipe has woken its reader already
  }
  errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
  g_count = 0;
  g_last = 0;
  int fds[2];
  // Non-blocking at both ends: the handler cannot hang on a full pipe, and Take() stops at an
  // empty one.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    g_wakeRead = fds[0];
    g_wakeWrite = fds[1];
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &action, &m_old[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &m_oldPipe);
}

StopSignals::~StopSignals() {
  // Handlers go back before the pipe closes, so later signals no longer reach OnStopSignal.
  for (int i = 0; i < 3; ++i) sigaction(kStopSignals[i], &m_old[i], nullptr);
  sigaction(SIGPIPE, &m_oldPipe, nullptr);
  const int write = g_wakeWrite.exchange(-1);
  if (write >= 0) ::close(write);
  if (g_wakeRead >= 0) ::close(g_wakeRead);
  g_wakeRead = -1;
}

int StopSignals::Count() {
  return g_count.load();
}

int StopSignals::Last() {
  return g_last.load();
}

int StopSignals::WakeFd() const {
  return g_wakeRead;
}

std::vector<int> StopSignals::Take() const {
  std::vector<int> signals;
  unsigned char byte = 0;
  while (g_wakeRead >= 0 && ::read(g_wakeRead, &byte, 1) == 1) signals.push_back(byte);
  return signals;
}
