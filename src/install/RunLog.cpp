#include "install/RunLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <utility>

#include "base/TimeStamp.h"
#include "install/HistoryFile.h"
#include "install/InstallAttempt.h"
#include "install/InstallHistory.h"

namespace runlog {

namespace {

// Lines waiting for an attempt to be recorded; beyond it the oldest after the header go.
constexpr size_t kMaxWaitingLines = 2000;

// The first occurrence is already written when a fold begins; an empty text means that no fold is
// running.
struct Fold {
  std::string text;  // the poll line repeated
  std::string lastStamp;
  int repeats = 0;  // after the first
};

// While the log is open, an fd of -1 sends lines to `waiting`, whose first element is the header.
// `loggedId` names the attempt last tried, even if its file could not be made.
struct RunState {
  std::mutex lock;
  bool open = false;
  std::string folder;
  std::string header;
  std::vector<std::string> waiting;  // not yet in an attempt's log
  int fd = -1;                       // the log of the attempt being followed
  std::string loggedId;              // whose log fd is
  Fold fold;
  std::vector<std::pair<std::string, std::string>> named;  // text, name
};

RunState& State() {
  static RunState state;
  return state;
}

// Sixteen lowercase hex digits, so an id that passes holds no slash or dot and can serve as a file
// name.
bool IsAttemptId(const std::string& id) {
  return id.size() == 16 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

void WriteAll(int fd, const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 also gives up the rest of the text, otherwise the loop could spin without
    // progress.
    if (n <= 0) return;  // a log must never stop the run
    done += static_cast<size_t>(n);
  }
}

// Under the lock: one finished line to the attempt's log, or to the waiting lines.
void Put(RunState& s, std::string line) {
  if (s.fd >= 0) {
    line += '\n';
    WriteAll(s.fd, line);
    return;
  }
  s.waiting.push_back(std::move(line));
  if (s.waiting.size() > kMaxWaitingLines) s.waiting.erase(s.waiting.begin() + 1);  // the header stays
}

// Has to run before any other line is put, because its text refers to the line directly above. A
// line polled five times is written once, then followed by "4 more times"; a line polled once gets
// no count.
void EndFold(RunState& s) {
  if (s.fold.repeats > 0)
    Put(s, s.fold.lastStamp + " (the line above " + std::to_string(s.fold.repeats) + " more time" +
               (s.fold.repeats == 1 ? "" : "s") + ", the last at this time)");
  s.fold = Fold{};
}

// One line whatever the text holds; a named text shown by its name.
std::string Flat(const RunState& s, std::string text) {
  // Names are put in before the line breaks are replaced, since a known text may span several
  // lines and would no longer match. The search resumes behind the closing bracket, so a name that
  // contains its own text is not replaced again.
  for (const auto& [known, name] : s.named) {
    for (size_t at = text.find(known); at != std::string::npos; at = text.find(known, at + name.size() + 2))
      text.replace(at, known.size(), "<" + name + ">");
  }
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::replace(text.begin(), text.end(), '\r', ' ');
  return text;
}

// The oldest logs beyond the bound go; never the one being written.
void Prune(const RunState& s) {
  std::error_code ec;
  std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> logs;
  for (const auto& entry : std::filesystem::directory_iterator(s.folder, ec)) {
    const std::filesystem::path& p = entry.path();
    // The temporary files of StartAttemptLog end in a random suffix instead of .log and are passed
    // over here.
    if (p.extension() != ".log" || !IsAttemptId(p.stem().string()) || !entry.is_regular_file(ec)) continue;
    logs.emplace_back(entry.last_write_time(ec), p);
  }
  if (logs.size() <= kKeptAttemptLogs) return;
  std::sort(logs.begin(), logs.end());
  // With 52 logs the excess is 2 and the two oldest by modification time go. The followed log is
  // skipped without lowering the excess, so the next oldest goes in its place.
  size_t excess = logs.size() - kKeptAttemptLogs;
  for (const auto& [time, path] : logs) {
    if (excess == 0) break;
    if (path.stem().string() == s.loggedId) continue;
    std::filesystem::remove(path, ec);
    --excess;
  }
}

// Under the lock: the log of attempt `id` begins with the lines waiting. It is written under a
// temporary name first and linked to its own, which it never replaces.
void StartAttemptLog(RunState& s, const std::string& id) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  // Set before anything can fail, so that later changes of the same attempt don't try again. After
  // a failure the lines stay in memory.
  s.loggedId = id;
  if (!IsAttemptId(id) || !MakeFolders(s.folder)) return;
  std::string temp = s.folder + "/." + id + ".log.XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // 0600
  if (fd < 0) return;
  std::string text;
  for (const std::string& line : s.waiting) text += line + '\n';
  WriteAll(fd, text);
  const std::string name = s.folder + "/" + id + ".log";
  // link fails when the name exists, where rename would replace the file. The descriptor stays
  // valid after the temporary name is removed, so later lines go to the linked file.
  const bool linked = ::link(temp.c_str(), name.c_str()) == 0;
  ::unlink(temp.c_str());
  if (!linked) {
    ::close(fd);
    return;
  }
  s.fd = fd;
  s.waiting.clear();
  Prune(s);
}

void OnAttemptChange(const InstallAttempt& attempt, InstallAttempt::Change change) {
  using Change = InstallAttempt::Change;
  RunState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.open) return;
  if (change == Change::Opened) {
    // The lines from here on lead to the next attempt that is recorded.
    if (s.fd >= 0) {
      // Before the close, so that the count lands in the log that holds its line.
      EndFold(s);
      ::close(s.fd);
      s.fd = -1;
      s.waiting.assign(1, s.header);
    }
    return;
  }
  const bool recorded = change == Change::Writing || change == Change::Ended || change == Change::Closed;
  // Only the first such change of an attempt starts its log; the id is known from then on. The
  // fold ends first, so that its count is among the waiting lines copied into the new file.
  if (recorded && s.loggedId != attempt.Id()) {
    EndFold(s);
    StartAttemptLog(s, attempt.Id());
  }
}

}  // namespace

std::string DefaultFolder() {
  const std::string history = DefaultHistoryPath();
  if (history.empty()) return {};
  // The part up to the last slash is kept: /a/b/history gives /a/b/logs. Without a slash, npos + 1
  // wraps to 0 and the result is the relative "logs".
  return history.substr(0, history.rfind('/') + 1) + "logs";
}

bool Open(const std::string& folder, const std::string& via, std::string* error) {
  // Called before the lock is taken, because Close locks the same mutex, which is not recursive.
  Close();
  if (folder.empty()) {
    *error = "no place for the log (neither XDG_STATE_HOME nor HOME is set)";
    return false;
  }
  RunState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  s.open = true;
  s.folder = folder;
  s.header = "=== run " + UtcTimeText() + " pid " + std::to_string(::getpid()) + " via " + via + " ===";
  s.waiting.assign(1, s.header);
  return true;
}

void Close() {
  RunState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  EndFold(s);
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.open = false;
  s.loggedId.clear();
  s.waiting.clear();
  s.named.clear();
}

void Line(const std::string& text) {
  RunState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.open) return;
  EndFold(s);
  Put(s, UtcTimeText(true) + " " + Flat(s, text));
}

void PollLine(const std::string& text) {
  RunState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  if (!s.open) return;
  const std::string line = Flat(s, text);
  if (!s.fold.text.empty() && line == s.fold.text) {
    ++s.fold.repeats;
    s.fold.lastStamp = UtcTimeText(true);
    return;
  }
  EndFold(s);
  Put(s, UtcTimeText(true) + " " + line);
  s.fold.text = line;
}

void NameText(const std::string& text, const std::string& name) {
  // An empty text would match at each position, and the replacing in Flat would not end.
  if (text.empty()) return;
  RunState& s = State();
  std::lock_guard<std::mutex> guard(s.lock);
  for (const auto& [known, given] : s.named)
    if (known == text) return;
  s.named.emplace_back(text, name);
}

std::string NoticeName(texts::NoticeKind kind, texts::Language language) {
  const char* notice = kind == texts::NoticeKind::Welcome   ? "welcome notice"
                       : kind == texts::NoticeKind::Prepare ? "prepare notice"
                                                            : "notice";
  const char* tongue = language == texts::Language::German   ? "German"
                       : language == texts::Language::French ? "French"
                                                             : "English";
  return std::string(notice) + ", " + tongue;
}

void FollowAttempt(InstallAttempt& attempt) {
  attempt.AddListener(OnAttemptChange);
}

std::vector<std::string> AttemptLog(const std::string& folder, const std::string& id) {
  std::vector<std::string> lines;
  if (folder.empty() || !IsAttemptId(id)) return lines;  // an id from a record never makes a path
  const std::string path = folder + "/" + id + ".log";
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from waiting on a FIFO
  // without a writer. What opens but is no regular file is turned away by the fstat check.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return lines;
  struct stat st {};
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  ::close(fd);
  if (!regular) return lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace runlog
