#include "install/HistoryFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "base/PrintableText.h"
#include "install/HistoryProcess.h"
#include "install/Outcomes.h"
#include "install/VersionNumbers.h"
#include "texts/HistoryTexts.h"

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
  return text.empty() ? "-" : texts::PrintableText(text);
}

// A text field of a record read from the file; empty when it is missing or not a text.
std::string TextOf(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Releases the lock with the descriptor on every way out.
struct LockedFile {
  int fd = -1;
  ~LockedFile() {
    if (fd >= 0) ::close(fd);
  }
};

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
  LockedFile file{
      ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600)};
  const int fd = file.fd;
  if (fd < 0) {
    *error = "cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  // Held from the size check to the roll-back: another instance's record never lands
  // between them, and a roll-back never cuts it.
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      *error = "cannot lock " + path + ": " + std::strerror(errno);
      return false;
    }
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
  return ok;
}

std::vector<nlohmann::json> ReadHistory(const std::string& path, int* skipped) {
  std::vector<nlohmann::json> records;
  std::map<std::string, size_t> byAttempt;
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
    if (!record.is_object()) {
      if (skipped != nullptr) ++*skipped;
      continue;
    }
    const auto id = record.find("attempt");
    if (id == record.end() || !id->is_string()) {
      records.push_back(std::move(record));  // an earlier record: one line per attempt
      continue;
    }
    const auto [at, added] = byAttempt.emplace(id->get<std::string>(), records.size());
    if (added)
      records.push_back(std::move(record));
    else if (TextOf(record, "result") != "started")
      records[at->second] = std::move(record);  // the final record says more than `started`
  }
  for (nlohmann::json& record : records)
    if (TextOf(record, "result") == "started") {
      const auto mark = record.find("process");
      record["result"] = mark != record.end() && MarkedProcessRuns(*mark)
                             ? "running"
                             : OutcomeWord(AttemptOutcome::ProgramStopped);
    }
  // Newest first; the time text sorts as it reads (UTC, fixed width).
  std::stable_sort(records.begin(), records.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
    return TextOf(a, "time") > TextOf(b, "time");
  });
  return records;
}

std::string HistoryVersionsText(const nlohmann::json& versions) {
  if (versions.is_string()) {
    std::string text = versions.get<std::string>();
    text.erase(text.find_last_not_of(' ') + 1);  // earlier records kept the display text
    return text.empty() ? "-" : text;
  }
  const std::string text = VersionNumbersText(versions);
  return text.empty() ? "-" : text;
}

std::string FormatHistoryTable(const std::vector<nlohmann::json>& records) {
  // Columns padded by bytes, as the printf widths of the table always were.
  const auto row = [](const std::vector<std::string>& cells) {
    static const size_t kWidths[] = {19, 16, 5, 22, 22, 15};
    std::string text;
    for (size_t i = 0; i < cells.size(); ++i) {
      text += cells[i];
      if (i + 1 < cells.size())
        text += std::string(cells[i].size() < kWidths[i] ? kWidths[i] - cells[i].size() : 0, ' ') + "  ";
    }
    return text + "\n";
  };
  std::string table = row({"TIME (UTC)", "TERMINAL", "MODEL", "BEFORE", "AFTER", "RESULT", "PACKAGE"});
  for (const nlohmann::json& record : records) {
    std::string time = Field(record, "time").substr(0, 19);
    if (time.size() > 10) time[10] = ' ';
    table += row(
        {time, Field(record, "terminal"), Field(record, "model"),
         texts::PrintableText(HistoryVersionsText(record.contains("versionBefore") ? record["versionBefore"]
                                                                                   : nlohmann::json())),
         texts::PrintableText(HistoryVersionsText(record.contains("versionAfter") ? record["versionAfter"]
                                                                                  : nlohmann::json())),
         texts::PrintableText(texts::HistoryResultText(Field(record, "result"), texts::Language::English)),
         Field(record, "package")});
  }
  return table;
}
