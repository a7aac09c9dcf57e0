// The backup file both device backends write: complete or absent under its name,
// owner-only, leftovers of killed runs removed by the next backup to the same name, and
// unusable paths recognised before any upload.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <vector>

#include "device/BackupFile.h"
#include "package/PackageTestKit.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(BackupFile, CommittedBackupIsOwnerOnlyAndAlone) {
  pkg_test::TempDir dir;
  const std::string path = dir / "terminal.bak";
  BackupFile backup;
  std::string error;
  ASSERT_TRUE(backup.Open(path, &error)) << error;
  const std::string temporary = backup.TemporaryPath();
  EXPECT_EQ(temporary.rfind(path + ".partial-", 0), 0u) << temporary;
  EXPECT_FALSE(fs::exists(path)) << "the name never holds half a backup";
  const uint8_t bytes[] = {1, 2, 3};
  ASSERT_TRUE(backup.Write(bytes, sizeof bytes));
  ASSERT_TRUE(backup.Commit(&error)) << error;
  EXPECT_EQ(pkg_test::ReadFile(path), std::string("\1\2\3"));
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"terminal.bak"});

  // An abandoned backup leaves nothing behind.
  BackupFile second;
  ASSERT_TRUE(second.Open(dir / "other.bak", &error)) << error;
  second.Discard();
  EXPECT_EQ(Names(dir.path()), std::set<std::string>{"terminal.bak"});
}

TEST(BackupFile, LeftoversOfKilledRunsGoWhenTheNextBackupToThatNameStarts) {
  pkg_test::TempDir dir;
  const std::string path = dir / "terminal.bak";
  // What killed runs left, and what only looks like it.
  for (const char* name :
       {"terminal.bak.partial-a1B2c3", "terminal.bak.partial-ZZZZZZ", "terminal.bak",
        "other.bak.partial-a1B2c3", "terminal.bak.partial-abcde", "terminal.bak.partial-abcdefg",
        "terminal.bak.partial-ab.cde", "xterminal.bak.partial-a1B2c3"}) {
    pkg_test::WriteFile(dir / name, "old");
  }
  fs::create_directory(dir / "terminal.bak.partial-DIRDIR");
  pkg_test::WriteFile(dir / "target", "keep");
  fs::create_symlink(dir / "target", dir / "terminal.bak.partial-LINKED");
  // A backup to the same name that is being written right now keeps its file.
  const std::string running = dir / "terminal.bak.partial-RUNNIN";
  pkg_test::WriteFile(running, "in use");
  const int held = open(running.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX), 0);

  BackupFile backup;
  std::string error;
  ASSERT_TRUE(backup.Open(path, &error)) << error;
  std::set<std::string> expected{"terminal.bak",
                                 "other.bak.partial-a1B2c3",
                                 "terminal.bak.partial-abcde",
                                 "terminal.bak.partial-abcdefg",
                                 "terminal.bak.partial-ab.cde",
                                 "xterminal.bak.partial-a1B2c3",
                                 "terminal.bak.partial-DIRDIR",
                                 "target",
                                 "terminal.bak.partial-LINKED",
                                 "terminal.bak.partial-RUNNIN",
                                 fs::path(backup.TemporaryPath()).filename().string()};
  EXPECT_EQ(Names(dir.path()), expected);
  EXPECT_EQ(pkg_test::ReadFile(dir / "target"), "keep");

  // The file of this running backup is held the same way: a second start leaves it alone.
  EXPECT_EQ(RemoveBackupLeftovers(path), 0);
  EXPECT_TRUE(fs::exists(backup.TemporaryPath()));
  close(held);
  EXPECT_EQ(RemoveBackupLeftovers(path), 1) << "the lock went with its holder";
}

// A name taken between the choice and the commit is never replaced: the backup takes the
// next free name beside it and says where it went. Replacing needs the user's yes.
TEST(BackupFile, ACommitNeverReplacesAFileUnlessAllowed) {
  const struct {
    std::vector<std::string> existing;
    std::string asked;
    bool mayReplace;
    std::string committed;
  } cases[] = {
      {{}, "b.bin", false, "b.bin"},
      {{"b.bin"}, "b.bin", false, "b-2.bin"},
      {{"b.bin", "b-2.bin", "b-3.bin"}, "b-2.bin", false, "b-4.bin"},  // a further part's name
      {{"b-2.bin"}, "b-2.bin", false, "b-3.bin"},
      {{"b.bin"}, "b.bin", true, "b.bin"},
      {{"noext"}, "noext", false, "noext-2"},
  };
  for (const auto& c : cases) {
    pkg_test::TempDir dir;
    for (const std::string& name : c.existing) pkg_test::WriteFile(dir / name, "earlier " + name);
    BackupFile backup;
    std::string error;
    ASSERT_TRUE(backup.Open(dir / c.asked, &error, c.mayReplace)) << error;
    const uint8_t bytes[] = {'n', 'e', 'w'};
    ASSERT_TRUE(backup.Write(bytes, sizeof bytes));
    ASSERT_TRUE(backup.Commit(&error)) << error;
    EXPECT_EQ(backup.CommittedPath(), std::string(dir / c.committed)) << c.asked;
    EXPECT_EQ(pkg_test::ReadFile(dir / c.committed), "new");
    for (const std::string& name : c.existing) {
      if (name != c.committed) {
        EXPECT_EQ(pkg_test::ReadFile(dir / name), "earlier " + name);
      }
    }
  }
}

// Two runs with the same backup name, their commits crossing: every image is kept.
TEST(BackupFile, TwoBackupsToOneNameBothSurvive) {
  pkg_test::TempDir dir;
  BackupFile first, second;
  std::string error;
  ASSERT_TRUE(first.Open(dir / "b.bin", &error)) << error;
  ASSERT_TRUE(second.Open(dir / "b.bin", &error)) << error;
  const uint8_t one[] = {'1'}, two[] = {'2'};
  ASSERT_TRUE(first.Write(one, 1) && second.Write(two, 1));
  ASSERT_TRUE(second.Commit(&error)) << error;
  ASSERT_TRUE(first.Commit(&error)) << error;
  EXPECT_EQ(second.CommittedPath(), std::string(dir / "b.bin"));
  EXPECT_EQ(first.CommittedPath(), std::string(dir / "b-2.bin"));
  EXPECT_EQ(pkg_test::ReadFile(dir / "b.bin"), "2");
  EXPECT_EQ(pkg_test::ReadFile(dir / "b-2.bin"), "1");
}

TEST(BackupFile, PathsThatCannotTakeABackupAreNamed) {
  pkg_test::TempDir dir;
  fs::create_directory(dir / "folder");
  pkg_test::WriteFile(dir / "old.bak", "earlier backup");
  const struct {
    std::string path;
    std::string problem;  // empty: usable
  } cases[] = {
      {dir / "new.bak", ""},
      {dir / "old.bak", ""},
      {dir / "folder", "is a folder"},
      {dir / "folder/", "is a folder"},
      {dir / "missing/new.bak", "No such file or directory"},
      {"/dev/null", "is not a regular file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BackupPathProblem(c.path), c.problem) << c.path;
  }
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"folder", "old.bak"})) << "the probe leaves nothing";
  EXPECT_EQ(pkg_test::ReadFile(dir / "old.bak"), "earlier backup");
}

}  // namespace
