#pragma once
// A private D-Bus bus started by the test, standing in for the system bus, with a mock logind
// (python3-dbusmock's logind template) on it; DBUS_SYSTEM_BUS_ADDRESS points there while it lives.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace guards_test {

inline std::string CommandOutput(const std::string& command) {
  std::string text;
  if (std::FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    ::pclose(p);
  }
  return text;
}

class PrivateBus {
 public:
  PrivateBus() {
    // First line: the address; second: the process id.
    const std::string out =
        CommandOutput("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null");
    const size_t newline = out.find('\n');
    if (newline == std::string::npos) return;
    m_address = out.substr(0, newline);
    m_busPid = std::atoi(out.c_str() + newline + 1);
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.c_str(), 1);
  }
  ~PrivateBus() {
    StopLogind();
    if (m_busPid > 0) ::kill(m_busPid, SIGTERM);
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  bool Ok() const { return !m_address.empty() && m_busPid > 0; }
  const std::string& Address() const { return m_address; }

  // The mock logind; true once it answers on the bus.
  bool StartLogind() {
    m_logindPid = ::fork();
    if (m_logindPid == 0) {
      ::execl("/usr/bin/python3", "python3", "-m", "dbusmock", "--template", "logind", "--system",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 100; ++i) {
      if (Inhibitors().find("(") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  void StopLogind() {
    if (m_logindPid <= 0) return;
    ::kill(m_logindPid, SIGTERM);
    ::waitpid(m_logindPid, nullptr, 0);
    m_logindPid = -1;
  }

  // logind's list of inhibitors as gdbus prints it: "([('sleep:idle...', 'zozi-upgrade', ...)],)".
  std::string Inhibitors() const {
    return CommandOutput("gdbus call --address '" + m_address +
                         "' --dest org.freedesktop.login1 --object-path /org/freedesktop/login1 "
                         "--method org.freedesktop.login1.Manager.ListInhibitors 2>/dev/null");
  }
  // Waits up to two seconds for the list to hold `who` (or, with `present` false, not to).
  bool WaitForInhibitor(const std::string& who, bool present) const {
    for (int i = 0; i < 40; ++i) {
      if ((Inhibitors().find("'" + who + "'") != std::string::npos) == present) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string m_address;
  int m_busPid = -1;
  pid_t m_logindPid = -1;
};

}  // namespace guards_test
