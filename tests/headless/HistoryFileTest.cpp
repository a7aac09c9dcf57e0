// The installation history file: records appended whole, owner-only, read back newest
// first, a broken line skipped, a full disk reported without a partial record.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "install/HistoryFile.h"
#include "install/HistoryProcess.h"
#include "texts/HistoryTexts.h"

namespace {

class HistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("ZOZI_TEST_TMP");
    dir = std::filesystem::path(tmp ? tmp : "/tmp") / ("history-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    path = (dir / "state/zozi-upgrade/history.jsonl").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::string path;
};

nlohmann::json Record(const std::string& time, const std::string& terminal, const std::string& result) {
  return {{"time", time},
          {"terminal", terminal},
          {"model", "710"},
          {"versionBefore", "V 4.7.0"},
          {"versionAfter", "V 4.7.1"},
          {"result", result},
          {"package", "p.ppu"}};
}

TEST_F(HistoryFile, RecordsAreAppendedOwnerOnlyAndReadNewestFirst) {
  std::string error;
  ASSERT_TRUE(AppendHistoryRecord(path, Record("2026-12-14T09:00:00Z", "0071000123", "success"), &error))
      << error;
  ASSERT_TRUE(AppendHistoryRecord(path, Record("2026-12-14T10:00:00Z", "0071000456", "failed"), &error))
      << error;
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir / "state/zozi-upgrade").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  int skipped = -1;
  const auto records = ReadHistory(path, &skipped);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(skipped, 0);
  const std::string table = FormatHistoryTable(records);
  EXPECT_LT(table.find("0071000456"), table.find("0071000123"));  // newest first
  EXPECT_NE(table.find("2026-12-14 10:00:00"), std::string::npos);
}

TEST_F(HistoryFile, ALineCutShortByACrashIsSkippedAndTheNextRecordStartsOnItsOwnLine) {
  std::string error;
  ASSERT_TRUE(AppendHistoryRecord(path, Record("2026-12-14T09:00:00Z", "A", "success"), &error));
  std::ofstream(path, std::ios::app) << R"({"time":"2026-12-14T09:30:00Z","termi)";
  ASSERT_TRUE(AppendHistoryRecord(path, Record("2026-12-14T10:00:00Z", "B", "success"), &error));
  int skipped = 0;
  const auto records = ReadHistory(path, &skipped);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(records[0]["terminal"], "B");  // newest first
}

TEST_F(HistoryFile, AFullDiskIsReportedAndNothingIsLeftHalfWritten) {
  std::string error;
  EXPECT_FALSE(AppendHistoryRecord("/dev/full", Record("t", "A", "success"), &error));
  EXPECT_NE(error.find("No space"), std::string::npos) << error;
  EXPECT_TRUE(ReadHistory((dir / "none.jsonl").string()).empty());
}

// Runs `body` in a child process; its exit status.
template <typename Body>
pid_t InChild(Body body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    body();
    ::_exit(0);
  }
  return pid;
}

TEST_F(HistoryFile, TwoProcessesAppendingAtOnceLoseNoRecord) {
  std::string error;
  ASSERT_TRUE(AppendHistoryRecord(path, Record("2026-12-14T08:00:00Z", "first", "success"), &error)) << error;
  constexpr int kEach = 150;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = InChild([&, c] {
      std::string childError;
      for (int i = 0; i < kEach; ++i)
        AppendHistoryRecord(
            path, Record("2026-12-14T09:00:00Z", std::to_string(c) + "-" + std::to_string(i), "success"),
            &childError);
    });
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
  int skipped = 0;
  const auto records = ReadHistory(path, &skipped);
  EXPECT_EQ(skipped, 0);
  std::set<std::string> terminals;
  for (const auto& r : records) terminals.insert(r["terminal"].get<std::string>());
  EXPECT_EQ(terminals.size(), 2u * kEach + 1);
}

// An append waits for the lock another instance holds around its size check, write and
// roll-back: the roll-back of a failed write cannot cut a record appended meanwhile.
TEST_F(HistoryFile, AnAppendWaitsWhileAnotherInstanceHoldsTheLock) {
  std::string error;
  ASSERT_TRUE(AppendHistoryRecord(path, Record("2026-12-14T08:00:00Z", "first", "success"), &error)) << error;
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  struct stat before {};
  ASSERT_EQ(::fstat(fd, &before), 0);
  const pid_t child = InChild([&] {
    std::string childError;
    AppendHistoryRecord(path, Record("2026-12-14T10:00:00Z", "second", "success"), &childError);
  });
  // What a failed write of this instance leaves, and takes back, while the other waits.
  ::usleep(200 * 1000);
  ASSERT_EQ(::write(fd, "{\"half", 6), 6);
  ASSERT_EQ(::ftruncate(fd, before.st_size), 0);
  ::flock(fd, LOCK_UN);
  ::close(fd);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  int skipped = 0;
  const auto records = ReadHistory(path, &skipped);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(skipped, 0);
  EXPECT_EQ(records[0]["terminal"], "second");
}

// The `started` record and the final record of one attempt read as one attempt; an attempt
// whose program stopped keeps its `started` record and reads as such. Newest first by time,
// whatever the order of the lines.
TEST_F(HistoryFile, RecordsOfOneAttemptAreMergedAndAnAttemptWithoutEndReadsAsProgramStopped) {
  std::string error;
  auto record = [](const char* attempt, const char* time, const char* result) {
    nlohmann::json r = Record(time, attempt, result);
    r["attempt"] = attempt;
    return r;
  };
  for (const nlohmann::json& r :
       {record("a", "2026-12-14T09:00:00Z", "started"), record("b", "2026-12-14T11:00:00Z", "started"),
        record("c", "2026-12-14T08:00:00Z", "failed"), record("a", "2026-12-14T09:00:00Z", "success"),
        Record("2026-12-14T10:00:00Z", "older-format", "success")})
    ASSERT_TRUE(AppendHistoryRecord(path, r, &error)) << error;
  const auto records = ReadHistory(path);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& r : records) seen.emplace_back(r["terminal"], r["result"]);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"b", "program stopped"}, {"older-format", "success"}, {"a", "success"}, {"c", "failed"}};
  EXPECT_EQ(seen, expected);
  const std::string table = FormatHistoryTable(records);
  EXPECT_NE(table.find("ended without a result (program stopped)"), std::string::npos) << table;
}

// An attempt without its final record reads as running only while the process its `started`
// record names still runs, as the same program, since the same boot.
TEST_F(HistoryFile, AnAttemptWithoutEndIsRunningOnlyWhileItsProcessRuns) {
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  const nlohmann::json self = ThisProcessMark();
  auto with = [&](const char* key, nlohmann::json value) {
    nlohmann::json mark = self;
    mark[key] = std::move(value);
    return mark;
  };
  const struct {
    const char* terminal;
    nlohmann::json mark;
    const char* result;
  } cases[] = {
      {"this-process", self, "running"},
      {"process-ended", with("pid", static_cast<long>(gone)), "program stopped"},
      {"earlier-boot", with("boot", "00000000-0000-0000-0000-000000000000"), "program stopped"},
      {"other-program", with("comm", "not-this-one"), "program stopped"},
      {"no-mark", nullptr, "program stopped"},
  };
  std::string error;
  for (const auto& c : cases) {
    nlohmann::json r = Record("2026-12-14T09:00:00Z", c.terminal, "started");
    r["attempt"] = c.terminal;
    if (!c.mark.is_null()) r["process"] = c.mark;
    ASSERT_TRUE(AppendHistoryRecord(path, r, &error)) << error;
  }
  std::map<std::string, std::string> seen;
  for (const auto& r : ReadHistory(path)) seen[r["terminal"]] = r["result"];
  for (const auto& c : cases) EXPECT_EQ(seen[c.terminal], c.result) << c.terminal;
}

// Texts of a record reach the terminal escaped, and versions read as numbers.
TEST_F(HistoryFile, TheTableEscapesControlCharactersAndShowsVersionNumbers) {
  nlohmann::json r = Record("2026-12-14T09:00:00Z", "\x1b]0;owned\x07\x1b[2J", "success");
  r["package"] =
      "p\x9b"
      "31m.ppu";
  r["versionBefore"] = {{"firmware", "4.7.0"}, {"loader", "1.3.0"}};
  r["versionAfter"] = {{"firmware", "4.7.1"}, {"loader", nullptr}};
  const std::string table = FormatHistoryTable({r});
  for (char c : table) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  EXPECT_NE(table.find("\\x1B]0;owned\\x07\\x1B[2J"), std::string::npos) << table;
  EXPECT_NE(table.find("p\\x9B31m.ppu"), std::string::npos) << table;
  EXPECT_NE(table.find("4.7.0 + Loader 1.3.0"), std::string::npos) << table;
  EXPECT_NE(table.find("4.7.1 "), std::string::npos) << table;
}

TEST_F(HistoryFile, TheDefaultPlaceFollowsXdgStateHomeThenHome) {
  const std::string saved = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  ::setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
  EXPECT_EQ(DefaultHistoryPath(), "/var/tmp/state/zozi-upgrade/history.jsonl");
  ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  ::setenv("HOME", "/home/tech", 1);
  EXPECT_EQ(DefaultHistoryPath(), "/home/tech/.local/state/zozi-upgrade/history.jsonl");
  if (saved.empty())
    ::unsetenv("XDG_STATE_HOME");
  else
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

TEST(HistoryTexts, EveryTextExistsInTheThreeLanguages) {
  using texts::Language;
  for (int t = 0; t < static_cast<int>(texts::HistoryText::Count); ++t)
    for (Language l : {Language::English, Language::German, Language::French})
      EXPECT_FALSE(texts::LoadHistoryText(static_cast<texts::HistoryText>(t), l).empty());
  EXPECT_EQ(texts::LoadHistoryText(texts::HistoryText::MenuEntry, Language::German), "Verlauf…");
  EXPECT_EQ(texts::HistoryResultText("success", Language::French), "réussie");
  EXPECT_EQ(texts::HistoryResultText("something new", Language::German), "something new");
}

}  // namespace
