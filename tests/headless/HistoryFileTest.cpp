// The installation history file: records appended whole, owner-only, read back newest
// first, a broken line skipped, a full disk reported without a partial record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "install/HistoryFile.h"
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
  EXPECT_EQ(records[1]["terminal"], "B");
}

TEST_F(HistoryFile, AFullDiskIsReportedAndNothingIsLeftHalfWritten) {
  std::string error;
  EXPECT_FALSE(AppendHistoryRecord("/dev/full", Record("t", "A", "success"), &error));
  EXPECT_NE(error.find("No space"), std::string::npos) << error;
  EXPECT_TRUE(ReadHistory((dir / "none.jsonl").string()).empty());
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
