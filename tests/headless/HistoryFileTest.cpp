// The installation history: records stored owner-only and read back newest first, the
// earlier one-line-per-record file carried over once, the choice of attempts, many writers
// at once, a history that cannot be written said so, and the table in 80 columns.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "cli/CliHistory.h"
#include "cli/SupportReport.h"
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
    path = (dir / "state/zozi-upgrade/history.db").string();
    earlier = (dir / "state/zozi-upgrade/history.jsonl").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // `--history` with `request`: what it printed, and on the standard error `warned`.
  std::string Printed(const HistoryRequest& request, int* exitCode = nullptr,
                      std::string* warned = nullptr) const {
    char *text = nullptr, *errText = nullptr;
    size_t size = 0, errSize = 0;
    std::FILE* out = ::open_memstream(&text, &size);
    std::FILE* err = ::open_memstream(&errText, &errSize);
    const int code = PrintHistory(path, request, out, err);
    std::fclose(out);
    std::fclose(err);
    std::string printed(text, size);
    if (warned != nullptr) warned->assign(errText, errSize);
    std::free(text);
    std::free(errText);
    if (exitCode != nullptr) *exitCode = code;
    return printed;
  }

  std::filesystem::path dir;
  std::string path;
  std::string earlier;
};

// A record without "attempt" or "process", which reads as an entry of its own. Tests about
// attempts add those keys themselves.
nlohmann::json Record(const std::string& time, const std::string& terminal, const std::string& result) {
  return {{"time", time},
          {"terminal", terminal},
          {"model", "710"},
          {"versionBefore", "V 4.7.0"},
          {"versionAfter", "V 4.7.1"},
          {"result", result},
          {"package", "p.ppu"}};
}

nlohmann::json AttemptRecord(const std::string& attempt, const std::string& time, const std::string& terminal,
                             const std::string& result) {
  nlohmann::json r = Record(time, terminal, result);
  r["attempt"] = attempt;
  return r;
}

std::vector<std::string> Terminals(const std::vector<nlohmann::json>& records) {
  std::vector<std::string> terminals;
  for (const auto& r : records) terminals.push_back(r["terminal"]);
  return terminals;
}

TEST_F(HistoryFile, RecordsAreStoredOwnerOnlyAndReadNewestFirst) {
  EXPECT_TRUE(ReadHistory(path).empty());
  EXPECT_FALSE(std::filesystem::exists(dir)) << "a reader creates nothing";
  std::string error;
  ASSERT_TRUE(AppendHistoryRecord(path, Record("2026-12-14T09:00:00Z", "0071000123", "success"), &error))
      << error;
  ASSERT_TRUE(AppendHistoryRecord(path, Record("2026-12-14T10:00:00Z", "0071000456", "failed"), &error))
      << error;
  for (const auto& entry : std::filesystem::directory_iterator(dir / "state/zozi-upgrade")) {
    struct stat st {};
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << entry.path();
  }
  struct stat st {};
  ASSERT_EQ(::stat((dir / "state/zozi-upgrade").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(Terminals(ReadHistory(path)), (std::vector<std::string>{"0071000456", "0071000123"}));
}

// A place that cannot hold the history is said, and nothing is waited on or followed.
TEST_F(HistoryFile, AHistoryThatCannotBeWrittenIsSaid) {
  std::filesystem::create_directories(path);  // a folder in its place
  std::string error;
  EXPECT_FALSE(AppendHistoryRecord(path, Record("t", "A", "success"), &error));
  EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  std::filesystem::remove(path);
  std::filesystem::create_symlink(dir / "elsewhere.db", path);
  EXPECT_FALSE(AppendHistoryRecord(path, Record("t", "A", "success"), &error));
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.db"));
  int code = 0;
  Printed({}, &code);
  EXPECT_EQ(code, 8);
}

// The earlier file: every attempt in it carried over, merged as its reader merged it; the
// file kept under another name; a run that finds both files adds nothing twice.
TEST_F(HistoryFile, TheEarlierFileIsCarriedOverOnceAndNothingIsLost) {
  std::filesystem::create_directories(dir / "state/zozi-upgrade");
  {
    std::ofstream out(earlier);
    for (const nlohmann::json& r :
         {AttemptRecord("a", "2026-12-14T09:00:00Z", "A", "started"),
          AttemptRecord("b", "2026-12-14T11:00:00Z", "B", "started"),
          AttemptRecord("a", "2026-12-14T09:00:00Z", "A", "success"),
          Record("2026-12-14T10:00:00Z", "old", "success"),
          Record("2026-12-14T10:00:00Z", "old", "success")})  // two alike, both kept
      out << r.dump() << "\n";
    out << R"({"time":"2026-12-14T09:30:00Z","termi)"
        << "\n";                                                              // cut short by a crash
    out << AttemptRecord("c", "2026-12-14T08:00:00Z", "C", "failed").dump();  // no line end
  }
  const std::vector<nlohmann::json> before = ReadHistoryLines(earlier);
  const std::vector<nlohmann::json> carried = ReadHistory(path);
  EXPECT_EQ(carried, before);
  EXPECT_EQ(Terminals(carried), (std::vector<std::string>{"B", "old", "old", "A", "C"}));
  EXPECT_EQ(carried[0]["result"], "program stopped");
  EXPECT_FALSE(std::filesystem::exists(earlier));
  EXPECT_TRUE(std::filesystem::exists(earlier + ".imported"));

  // Both there (the file put back, or written again by an earlier version): nothing twice.
  std::filesystem::copy_file(earlier + ".imported", earlier);
  EXPECT_EQ(ReadHistory(path), before);
  EXPECT_TRUE(std::filesystem::exists(earlier + ".imported-2"));
  EXPECT_TRUE(std::filesystem::exists(earlier + ".imported"));
}

TEST_F(HistoryFile, AttemptsAreChosenByCountTerminalTimeAndResult) {
  std::string error;
  const char* results[] = {"success", "failed", "started", "not started"};
  for (int i = 0; i < 60; ++i) {
    char time[32];
    std::snprintf(time, sizeof time, "2026-12-%02dT09:00:00Z", 1 + i / 4);
    ASSERT_TRUE(AppendHistoryRecord(
        path, AttemptRecord("id" + std::to_string(i), time, "T" + std::to_string(i % 3), results[i % 4]),
        &error))
        << error;
  }
  const auto count = [&](HistoryQuery q) { return ReadHistory(path, q).size(); };
  HistoryQuery q;
  EXPECT_EQ(count(q), 60u);
  q.limit = 7;
  EXPECT_EQ(count(q), 7u);
  EXPECT_EQ(ReadHistory(path, q).front()["attempt"], "id59");  // newest first, ties by arrival
  q = {};
  q.terminal = "t1";  // letter case aside
  EXPECT_EQ(count(q), 20u);
  EXPECT_EQ(CountHistoryRecords(path, q), 20);
  q.since = "2026-12-14T00:00:00Z";
  EXPECT_EQ(count(q), 3u);  // days 14 and 15 hold 8 attempts, of which 3 on T1
  q = {};
  q.results = {"started"};
  for (const auto& r : ReadHistory(path, q)) EXPECT_EQ(r["result"], "program stopped");
  EXPECT_EQ(count(q), 15u);
  q = {};
  q.otherThan = {"success", "failed"};
  EXPECT_EQ(count(q), 30u);
  q = {};
  q.attempt = "id42";
  ASSERT_EQ(count(q), 1u);
  // The support report's attempt: the newest that went wrong.
  EXPECT_EQ(DefaultReportAttemptIn(path), "id58");

  // --history: the newest 50 unless told otherwise, and says so.
  const std::string table = Printed({});
  EXPECT_NE(table.find("The newest 50 of 60 attempts are shown."), std::string::npos) << table;
  const nlohmann::json all = nlohmann::json::parse(Printed({0, true, "", "", true}));
  ASSERT_EQ(all.size(), 60u);
  EXPECT_EQ(all[0]["attempt"], "id59");
  EXPECT_EQ(nlohmann::json::parse(Printed({3, false, "T2", "", true})).size(), 3u);
  EXPECT_EQ(Printed({0, false, "none", "", true}), "[]\n");
}

// Runs `body` in a child process.
template <typename Body>
pid_t InChild(Body body) {
  // The caller gets the child's process id and has to wait for it. The child leaves with status 0
  // whatever the append returned, so the tests judge by what is in the file.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The child must end in _exit: if it returned, it would carry on with the parent's test and
    // its TearDown would delete the folder the parent still uses.
    body();
    ::_exit(0);
  }
  return pid;
}

// A fleet's runs write at once, the first time too (the history made by one of them while
// the others open it): each waits its turn, none fails, no record is lost. The earlier file
// is there as well, so that one run carries it over while the others wait.
TEST_F(HistoryFile, SixteenProcessesWritingAtOnceLoseNoRecord) {
  std::filesystem::create_directories(dir / "state/zozi-upgrade");
  std::ofstream(earlier) << Record("2026-12-14T08:00:00Z", "first", "success").dump() << "\n";
  constexpr int kChildren = 16;
  constexpr int kEach = 10;
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int c = 0; c < kChildren; ++c)
    children.push_back(InChild([&, c] {
      ::close(go[1]);
      char byte;
      (void)!::read(go[0], &byte, 1);  // all begin when the parent closes its end
      std::string childError;
      for (int i = 0; i < kEach; ++i) {
        // The updates of one attempt, as a run writes them at each part boundary.
        const std::string id = std::to_string(c) + "-" + std::to_string(i);
        for (const char* result : {"started", "started", "success"})
          if (!AppendHistoryRecord(path, AttemptRecord(id, "2026-12-14T09:00:00Z", id, result),
                                   &childError)) {
            std::fprintf(stderr, "child %d, record %s: %s\n", c, id.c_str(), childError.c_str());
            ::_exit(1);
          }
      }
    }));
  ::close(go[0]);
  ::close(go[1]);
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
  }
  const auto records = ReadHistory(path);
  std::set<std::string> terminals;
  for (const auto& r : records) {
    terminals.insert(r["terminal"].get<std::string>());
    EXPECT_EQ(r["result"], "success");
  }
  EXPECT_EQ(records.size(), kChildren * kEach + 1u);
  EXPECT_EQ(terminals.size(), kChildren * kEach + 1u);
}

// The `started` record and the final record of one attempt read as one attempt; an attempt
// whose program stopped keeps its `started` record and reads as such. A started record that
// comes after the final one changes nothing.
TEST_F(HistoryFile, RecordsOfOneAttemptAreMergedAndAnAttemptWithoutEndReadsAsProgramStopped) {
  std::string error;
  for (const nlohmann::json& r : {AttemptRecord("a", "2026-12-14T09:00:00Z", "a", "started"),
                                  AttemptRecord("b", "2026-12-14T11:00:00Z", "b", "started"),
                                  AttemptRecord("c", "2026-12-14T08:00:00Z", "c", "failed"),
                                  AttemptRecord("a", "2026-12-14T09:00:00Z", "a", "success"),
                                  AttemptRecord("a", "2026-12-14T09:00:00Z", "a", "started"),
                                  Record("2026-12-14T10:00:00Z", "older-format", "success")})
    ASSERT_TRUE(AppendHistoryRecord(path, r, &error)) << error;
  const auto records = ReadHistory(path);
  std::vector<std::pair<std::string, std::string>> seen;
  for (const auto& r : records) seen.emplace_back(r["terminal"], r["result"]);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"b", "program stopped"}, {"older-format", "success"}, {"a", "success"}, {"c", "failed"}};
  EXPECT_EQ(seen, expected);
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
    nlohmann::json r = AttemptRecord(c.terminal, "2026-12-14T09:00:00Z", c.terminal, "started");
    if (!c.mark.is_null()) r["process"] = c.mark;
    ASSERT_TRUE(AppendHistoryRecord(path, r, &error)) << error;
  }
  std::map<std::string, std::string> seen;
  for (const auto& r : ReadHistory(path)) seen[r["terminal"]] = r["result"];
  for (const auto& c : cases) EXPECT_EQ(seen[c.terminal], c.result) << c.terminal;
}

// Columns on the screen of a line: its code points.
size_t ScreenColumns(const std::string& line) {
  size_t n = 0;
  for (unsigned char c : line) n += (c & 0xC0) != 0x80;
  return n;
}

// The table fits 80 columns whatever its texts; long ones wrap within their column. Texts of
// a record reach the terminal escaped; versions read as numbers; parts written of parts.
TEST_F(HistoryFile, TheTableFitsEightyColumnsEscapesAndShowsPartsWritten) {
  nlohmann::json r = Record("2026-12-14T09:41:07Z", "\x1b[2J", "program stopped");
  r["package"] =
      "p\x9b"
      "31m.ppu";
  r["versionBefore"] = {{"firmware", "4.7.0"}, {"loader", "1.3.0"}};
  r["versionAfter"] = {{"firmware", "4.7.1"}, {"loader", nullptr}};
  r["parts"] = {{{"part", "1/3"}, {"result", "written"}}, {{"part", "2/3"}, {"result", "started"}}};
  nlohmann::json wide = Record("2026-12-14T10:00:00Z", "0071000123456789", "package not accepted");
  wide["package"] = "VESK710M_CrossCert_Update_For_All_Terminals_2026-12.ppu";
  wide["model"] = "71000000000000000000";
  const std::string table = FormatHistoryTable({r, wide});
  for (char c : table) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  std::istringstream lines(table);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(ScreenColumns(line), 80u) << line;
  for (const char* has :
       {"\\x1B[2J", "p\\x9B31m.ppu", "4.7.0 + Loader 1.3.0", "→ 4.7.1", "1/3", "ended without a result",
        "(program stopped)", "2026-12-14", "09:41:07", "VESK710M_CrossCert_\n", "Terminals_2026-12.ppu"})
    EXPECT_NE(table.find(has), std::string::npos) << has << "\n" << table;
  EXPECT_NE(table.find("00710001234  V 4.7.0"), std::string::npos) << "an ID of 16 wraps, not cut\n" << table;
  EXPECT_NE(table.find("56789        → V 4.7.1"), std::string::npos) << table;

  // In each language of the run: the titles and result words of that language, still 80 columns.
  const struct {
    texts::Language language;
    const char* has;
    const char* hasNot;
  } languages[] = {{texts::Language::German, "VERSION VORHER", "VERSION BEFORE"},
                   {texts::Language::French, "non accepté", "not accepted"}};
  for (const auto& l : languages) {
    const std::string translated = FormatHistoryTable({r, wide}, true, l.language);
    std::istringstream rows(translated);
    for (std::string line; std::getline(rows, line);) EXPECT_LE(ScreenColumns(line), 80u) << line;
    EXPECT_NE(translated.find(l.has), std::string::npos) << translated;
    EXPECT_EQ(translated.find(l.hasNot), std::string::npos) << translated;
  }
}

// What --history says beside an empty table is said in the run's language.
TEST_F(HistoryFile, AnEmptyHistoryIsSaidInTheRunsLanguage) {
  const struct {
    texts::Language language;
    const char* terminal;
    const char* said;
  } cases[] = {
      {texts::Language::English, "", "zozi-upgrade: no installation recorded yet ("},
      {texts::Language::English, "A", "zozi-upgrade: no installation recorded yet that the filters take ("},
      {texts::Language::German, "", "zozi-upgrade: noch keine Installation aufgezeichnet ("},
      {texts::Language::German, "A", "zozi-upgrade: noch keine Installation aufgezeichnet, die die Filter"},
      {texts::Language::French, "", "zozi-upgrade: aucune installation enregistrée pour l'instant ("},
      {texts::Language::French, "A", "zozi-upgrade: aucune installation enregistrée que les filtres"},
  };
  for (const auto& c : cases) {
    HistoryRequest request;
    request.terminal = c.terminal;
    request.language = c.language;
    std::string warned;
    int code = -1;
    Printed(request, &code, &warned);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(warned.rfind(c.said, 0), 0u) << warned;
  }
}

TEST_F(HistoryFile, TheDefaultPlaceFollowsXdgStateHomeThenHome) {
  const std::string saved = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  ::setenv("XDG_STATE_HOME", "/var/tmp/state", 1);
  EXPECT_EQ(DefaultHistoryPath(), "/var/tmp/state/zozi-upgrade/history.db");
  EXPECT_EQ(EarlierHistoryPath(DefaultHistoryPath()), "/var/tmp/state/zozi-upgrade/history.jsonl");
  ::setenv("XDG_STATE_HOME", "relative", 1);  // not absolute: ignored, as the XDG rules say
  ::setenv("HOME", "/home/tech", 1);
  EXPECT_EQ(DefaultHistoryPath(), "/home/tech/.local/state/zozi-upgrade/history.db");
  if (saved.empty())
    ::unsetenv("XDG_STATE_HOME");
  else
    ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
}

TEST(HistoryTexts, EveryTextExistsInTheThreeLanguages) {
  using texts::Language;
  for (Language l : {Language::English, Language::German, Language::French}) {
    for (int t = 0; t < static_cast<int>(texts::HistoryText::Count); ++t)
      EXPECT_FALSE(texts::LoadHistoryText(static_cast<texts::HistoryText>(t), l).empty());
    for (int t = 0; t < static_cast<int>(texts::HistoryCommandText::Count); ++t)
      EXPECT_FALSE(texts::HistoryCommandTextFor(static_cast<texts::HistoryCommandText>(t), l).empty());
  }
  EXPECT_EQ(texts::LoadHistoryText(texts::HistoryText::MenuEntry, Language::German), "Verlauf…");
  EXPECT_EQ(texts::HistoryResultText("success", Language::French), "réussie");
  EXPECT_EQ(texts::HistoryResultText("something new", Language::German), "something new");
  EXPECT_EQ(texts::HistoryShownText(50, 60, Language::German),
            "Die neuesten 50 von 60 Versuchen werden gezeigt.");
}

}  // namespace
