// The log of the runs: each run starts with its header, a line stays one line, and the
// support report gets the lines of the last run only.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "install/RunLog.h"

namespace {

TEST(RunLog, TheLastRunIsReadBackWholeAndAlone) {
  const char* tmp = std::getenv("ZOZI_TEST_TMP");
  const std::filesystem::path dir =
      std::filesystem::path(tmp != nullptr ? tmp : "/tmp") / ("runlog-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  const std::string path = (dir / "state" / "runs.log").string();
  std::string error;

  ASSERT_TRUE(runlog::Open(path, "cli", &error)) << error;
  runlog::Line("message: of the first run");
  ASSERT_TRUE(runlog::Open(path, "window", &error)) << error;
  runlog::Line("message: two\nlines");
  runlog::Close();
  runlog::Line("after the end: not written");

  const std::vector<std::string> lines = runlog::LastRun(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("=== run ", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find(" via window ==="), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("message: two lines"), std::string::npos) << lines[1];
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(runlog::LastRun((dir / "absent.log").string()).empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
