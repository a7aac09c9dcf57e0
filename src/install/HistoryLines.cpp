#include "install/HistoryLines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <vector>

#include "install/HistoryFile.h"
#include "install/HistoryProcess.h"
#include "install/Outcomes.h"

namespace {

std::string TextOf(const nlohmann::json& record, const char* key) {
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

bool ForEachHistoryLine(const std::string& path,
                        const std::function<void(nlohmann::json&, const std::string&, long)>& each,
                        int* skipped) {
  // Read through an open that does not wait, and only from a regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  std::string pending;
  long number = 0;
  const auto line = [&](std::string text) {
    ++number;
    if (text.empty()) return;
    nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
    if (!record.is_object()) {
      if (skipped != nullptr) ++*skipped;
      return;
    }
    each(record, text, number);
  };
  char buf[65536];
  bool ok = true;
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ok = false;
      break;
    }
    pending.append(buf, static_cast<size_t>(n));
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
      line(pending.substr(start, end - start));
    pending.erase(0, start);
  }
  ::close(fd);
  if (!pending.empty()) line(pending);
  return ok;
}

bool RecordReplaces(const std::string& laterResult, const std::string& earlierResult) {
  return laterResult != "started" || earlierResult == "started";
}

void ResolveUnended(nlohmann::json& record) {
  if (TextOf(record, "result") != "started") return;
  const auto mark = record.find("process");
  record["result"] = mark != record.end() && MarkedProcessRuns(*mark)
                         ? "running"
                         : OutcomeWord(AttemptOutcome::ProgramStopped);
}

std::vector<nlohmann::json> ReadHistoryLines(const std::string& path, int* skipped) {
  std::vector<nlohmann::json> records;
  std::map<std::string, size_t> byAttempt;
  if (skipped != nullptr) *skipped = 0;
  ForEachHistoryLine(
      path,
      [&](nlohmann::json& record, const std::string&, long) {
        const auto id = record.find("attempt");
        if (id == record.end() || !id->is_string()) {
          records.push_back(std::move(record));  // an earlier record: one line per attempt
          return;
        }
        const auto [at, added] = byAttempt.emplace(id->get<std::string>(), records.size());
        if (added)
          records.push_back(std::move(record));
        else if (RecordReplaces(TextOf(record, "result"), TextOf(records[at->second], "result")))
          records[at->second] = std::move(record);
      },
      skipped);
  for (nlohmann::json& record : records) ResolveUnended(record);
  // Newest first; the time text sorts as it reads (UTC, fixed width).
  std::stable_sort(records.begin(), records.end(), [](const nlohmann::json& a, const nlohmann::json& b) {
    return TextOf(a, "time") > TextOf(b, "time");
  });
  return records;
}
