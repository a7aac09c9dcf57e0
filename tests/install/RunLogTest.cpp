// The logs of the attempts: each recorded attempt has its own, opened by the lines that led
// to it; a run that records none leaves none; repeated polls fold into one line; a named
// text is logged by its name; only the newest logs are kept; an id never makes a path.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "install/InstallAttempt.h"
#include "install/RunLog.h"

namespace {

namespace fs = std::filesystem;

// Runs recorded attempts against the log module and reads back the files it leaves. The module's
// state is global: SetUp opens it on a new folder and lets it follow the fixture's attempt, and
// TearDown closes it before the folder and the attempt go away. Lines written before an attempt is
// recorded are held for its log; lines after its end still go there until the next attempt takes
// over.
class RunLogTest : public ::testing::Test {
 protected:
  // Process id and test name keep parallel runs apart, and the removal clears what an earlier
  // process with the same id left.
  void SetUp() override {
    const char* tmp = std::getenv("ZOZI_TEST_TMP");
    dir = fs::path(tmp != nullptr ? tmp : "/tmp") /
          ("runlog-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    folder = (dir / "state" / "logs").string();
    std::string error;
    ASSERT_TRUE(runlog::Open(folder, "cli", &error)) << error;
    runlog::FollowAttempt(attempt);
  }
  void TearDown() override {
    runlog::Close();
    fs::remove_all(dir);
  }
  // An attempt that reaches the terminal and fails.
  std::string FailedAttempt() {
    attempt.Open("0071000123", "710", "VESK 710", "p.ppu");
    attempt.PartBegins(1, 1, "a.bin");
    attempt.PartStarting();
    attempt.End(AttemptOutcome::Failed, "-73", "unplugged");
    return attempt.Id();
  }
  size_t LogCount() const {
    size_t count = 0;
    // With an error code a missing folder counts as zero logs instead of throwing.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) count += entry.path().extension() == ".log";
    return count;
  }

  fs::path dir;
  std::string folder;
  InstallAttempt attempt;
};

TEST_F(RunLogTest, EachRecordedAttemptHasItsOwnLog) {
  // The line break must become a space, so that one message stays one line of the log.
  runlog::Line("terminals listed: one\nsecond line");
  attempt.Open("0071000123", "710", "VESK 710", "p.ppu");  // dropped: never reaches the terminal
  EXPECT_EQ(LogCount(), 0u);
  const std::string first = FailedAttempt();
  runlog::Line("message: the first failed");
  const std::string second = FailedAttempt();
  runlog::Line("message: the second failed");

  // Three lines: the header, the line held from before the attempt, and the message after its end.
  // The second log has two, as nothing is carried over from the first.
  const std::vector<std::string> one = runlog::AttemptLog(folder, first);
  ASSERT_EQ(one.size(), 3u);
  EXPECT_EQ(one[0].rfind("=== run ", 0), 0u) << one[0];
  EXPECT_NE(one[1].find("terminals listed: one second line"), std::string::npos) << one[1];
  EXPECT_NE(one[2].find("message: the first failed"), std::string::npos) << one[2];
  const std::vector<std::string> two = runlog::AttemptLog(folder, second);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_NE(two[1].find("message: the second failed"), std::string::npos) << two[1];

  // File and folder are open to their owner alone, since the logs hold terminal ids.
  struct stat st {};
  ASSERT_EQ(::stat((folder + "/" + first + ".log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(LogCount(), 2u);  // no temporary file left
}

TEST_F(RunLogTest, RepeatedPollsFoldAndNamedTextsAreNamed) {
  runlog::NameText("Welcome to the long text.", "welcome notice, English");
  const std::string id = FailedAttempt();
  runlog::Line("message: Welcome to the long text. | details");
  // The first poll is written and the next three are counted. The count appears when a different
  // line arrives: four polls at 10 % give the line and "3 more times". "part ended" closes the 11
  // % pair in the same way.
  for (int i = 0; i < 4; ++i) runlog::PollLine("poll: phase 1 download, 10 %");
  runlog::PollLine("poll: phase 1 download, 11 %");
  runlog::PollLine("poll: phase 1 download, 11 %");
  runlog::Line("part ended");

  std::vector<std::string> lines = runlog::AttemptLog(folder, id);
  ASSERT_EQ(lines.size(), 7u);
  lines.erase(lines.begin());  // the header
  const char* expected[] = {
      "message: <welcome notice, English> | details",         "poll: phase 1 download, 10 %",
      "(the line above 3 more times, the last at this time)", "poll: phase 1 download, 11 %",
      "(the line above 1 more time, the last at this time)",  "part ended"};
  // Cutting at the first space removes the time, which differs from run to run.
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i].substr(lines[i].find(' ') + 1), expected[i]) << i;
}

TEST_F(RunLogTest, KeepsTheNewestLogsOnly) {
  std::string last;
  // Three attempts over the limit force old logs out; the newest must not be among them.
  for (size_t i = 0; i < runlog::kKeptAttemptLogs + 3; ++i) last = FailedAttempt();
  EXPECT_EQ(LogCount(), runlog::kKeptAttemptLogs);
  EXPECT_FALSE(runlog::AttemptLog(folder, last).empty());
}

TEST_F(RunLogTest, AnIdNeverMakesAPath) {
  fs::create_directories(folder);
  // This file lies exactly where "../secret" would lead from the log folder, so an empty result
  // shows that the id was refused and not that the file was absent.
  std::ofstream(dir / "state" / "secret.log") << "not a log\n";
  for (const char* id : {"../secret", "", "0123456789ABCDEF", "0123456789abcde/"})
    EXPECT_TRUE(runlog::AttemptLog(folder, id).empty()) << id;
}

}  // namespace
