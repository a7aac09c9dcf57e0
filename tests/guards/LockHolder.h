#pragma once
// Another process that holds a terminal's lock until it is let go: the holder the lock's
// messages must name. It is let go when the test ends, also when an assertion ends it early,
// so that no holder outlives its test and keeps the test's output open.
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "device/TerminalLock.h"

namespace guards_test {

class LockHolder {
 public:
  LockHolder(const std::string& folder, const std::string& key) {
    if (::pipe(m_ready) != 0 || ::pipe(m_done) != 0) return;
    m_pid = ::fork();
    if (m_pid == 0) {
      TerminalLock lock(folder, key);
      char c = lock.Held() ? 'y' : 'n';
      (void)!::write(m_ready[1], &c, 1);
      (void)!::read(m_done[0], &c, 1);
      ::_exit(0);
    }
    char c = 0;
    m_held = m_pid > 0 && ::read(m_ready[0], &c, 1) == 1 && c == 'y';
  }
  ~LockHolder() {
    Release();
    for (int fd : {m_ready[0], m_ready[1], m_done[0], m_done[1]})
      if (fd >= 0) ::close(fd);
  }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  // Whether the other process holds the lock now.
  bool Held() const { return m_held; }
  pid_t Pid() const { return m_pid; }
  // Ends the other process, and with it its lock.
  void Release() {
    if (m_pid <= 0) return;
    const char c = 0;
    (void)!::write(m_done[1], &c, 1);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    m_held = false;
  }

 private:
  int m_ready[2] = {-1, -1};
  int m_done[2] = {-1, -1};
  pid_t m_pid = -1;
  bool m_held = false;
};

}  // namespace guards_test
