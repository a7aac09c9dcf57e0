#include "install/RunLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include "install/HistoryFile.h"
#include "install/InstallHistory.h"

namespace runlog {
namespace {

// Enough for many runs with their messages; beyond it the log is moved aside once.
constexpr off_t kMaxLogBytes = 1 << 20;
constexpr const char* kRunHeader = "=== run ";

struct OpenLog {
  std::mutex lock;
  int fd = -1;
};

OpenLog& Log() {
  static OpenLog log;
  return log;
}

}  // namespace

std::string DefaultPath() {
  const std::string history = DefaultHistoryPath();
  if (history.empty()) return {};
  return history.substr(0, history.rfind('/') + 1) + "runs.log";
}

bool Open(const std::string& path, const std::string& via, std::string* error) {
  Close();
  if (path.empty()) {
    *error = "no place for the log (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
    *error = path.substr(0, slash) + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > kMaxLogBytes)
    ::rename(path.c_str(), (path + ".1").c_str());  // our own log: the older half goes aside
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = path + ": " + (fd < 0 ? std::strerror(errno) : "not a regular file");
    if (fd >= 0) ::close(fd);
    return false;
  }
  {
    std::lock_guard<std::mutex> guard(Log().lock);
    Log().fd = fd;
  }
  Line(std::string(kRunHeader) + UtcTimeText() + " pid " + std::to_string(::getpid()) + " via " + via +
       " ===");
  return true;
}

void Close() {
  std::lock_guard<std::mutex> guard(Log().lock);
  if (Log().fd >= 0) ::close(Log().fd);
  Log().fd = -1;
}

void Line(const std::string& text) {
  std::lock_guard<std::mutex> guard(Log().lock);
  if (Log().fd < 0) return;
  // One line per entry, whatever the message holds.
  std::string line = text.rfind(kRunHeader, 0) == 0 ? text : UtcTimeText() + " ";
  if (text.rfind(kRunHeader, 0) != 0) {
    for (char c : text) line += c == '\n' ? ' ' : c;
  }
  line += '\n';
  // One write per line: O_APPEND keeps lines of two runs from mixing.
  if (::write(Log().fd, line.data(), line.size()) < 0) return;  // a log must never stop the run
}

std::vector<std::string> LastRun(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(kRunHeader, 0) == 0) lines.clear();
    lines.push_back(line);
  }
  return lines;
}

}  // namespace runlog
