#include "install/HistoryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

namespace {

std::string Field(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || it->is_null()) return "-";
  std::string text = it->is_string() ? it->get<std::string>() : it->dump();
  text.erase(text.find_last_not_of(' ') + 1);  // the wizard's version texts end in a blank
  return text.empty() ? "-" : text;
}

}  // namespace

std::string DefaultHistoryPath() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') return {};
    base = std::string(home) + "/.local/state";
  }
  return base + "/zozi-upgrade/history.jsonl";
}

bool AppendHistoryRecord(const std::string& path, const nlohmann::json& record, std::string* error) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) {
    *error = "cannot create the folder of " + path + ": " + std::strerror(errno);
    return false;
  }
  // Not waiting on a FIFO put in its place.
  const int fd =
      ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    // A line left unfinished by an earlier crash stays apart from this record.
    char last = '\n';
    if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.insert(line.begin(), '\n');
  }
  const ssize_t written = ::write(fd, line.data(), line.size());
  int failure = 0;
  if (written != static_cast<ssize_t>(line.size()))
    failure = written < 0 ? errno : ENOSPC;
  else if (::fsync(fd) != 0)
    failure = errno;
  const bool ok = failure == 0;
  if (!ok) {
    *error = "cannot write " + path + ": " + std::strerror(failure);
    // Take back a partial line so that the file ends with a whole record.
    if (written > 0 && ::ftruncate(fd, st.st_size) != 0) *error += " (a partial line remains)";
  }
  ::close(fd);
  return ok;
}

std::vector<nlohmann::json> ReadHistory(const std::string& path, int* skipped) {
  std::vector<nlohmann::json> records;
  if (skipped != nullptr) *skipped = 0;
  // Read through an open that does not wait, and only from a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  std::string text;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      text.append(buf, static_cast<size_t>(n));
    }
  }
  if (fd >= 0) ::close(fd);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
    if (record.is_object())
      records.push_back(std::move(record));
    else if (skipped != nullptr)
      ++*skipped;
  }
  return records;
}

std::string FormatHistoryTable(const std::vector<nlohmann::json>& records) {
  char line[512];
  std::string table;
  std::snprintf(line, sizeof line, "%-19s  %-16s  %-5s  %-26s  %-26s  %-14s  %s\n", "TIME (UTC)", "TERMINAL",
                "MODEL", "BEFORE", "AFTER", "RESULT", "PACKAGE");
  table += line;
  for (auto it = records.rbegin(); it != records.rend(); ++it) {
    std::string time = Field(*it, "time").substr(0, 19);
    if (time.size() > 10) time[10] = ' ';
    std::snprintf(line, sizeof line, "%-19s  %-16s  %-5s  %-26s  %-26s  %-14s  %s\n", time.c_str(),
                  Field(*it, "terminal").c_str(), Field(*it, "model").c_str(),
                  Field(*it, "versionBefore").c_str(), Field(*it, "versionAfter").c_str(),
                  Field(*it, "result").c_str(), Field(*it, "package").c_str());
    table += line;
  }
  return table;
}
