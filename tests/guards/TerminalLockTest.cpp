// The lock per terminal: a second taker in the same folder, the holder as the kernel shows it,
// and folders and lock files that another user could use to defeat it, all refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "LockHolder.h"
#include "device/TerminalLock.h"
#include "package/PackageTestKit.h"

namespace {

constexpr uid_t kNobody = 65534;

const std::string kKey = TerminalLockKey("", "0071000456");

class TerminalLockDir : public ::testing::Test {
 protected:
  std::string Dir() const { return m_dir.path().string(); }
  std::string File() const { return Dir() + "/" + kLockFileName; }
  pkg_test::TempDir m_dir;
};

TEST_F(TerminalLockDir, ASecondTakerIsRefusedAndLearnsTheHolder) {
  TerminalLock first(Dir(), kKey);
  ASSERT_TRUE(first.Held()) << first.Problem();
  // Another open of the same file, as another program would make it: refused at once.
  TerminalLock second(Dir(), kKey);
  EXPECT_EQ(second.GetState(), TerminalLock::State::kBusy);
  EXPECT_EQ(second.Holder().pid, static_cast<int>(::getpid()));
  EXPECT_EQ(second.Holder().user, ProcessOwnerName(::getpid()));
  EXPECT_FALSE(second.Holder().user.empty());
  TerminalLock lower(Dir(), TerminalLockKey("", "ab12cd"));
  ASSERT_TRUE(lower.Held());
  EXPECT_EQ(TerminalLock(Dir(), TerminalLockKey("", "AB12CD")).GetState(), TerminalLock::State::kBusy)
      << "IDs compare without regard to case";
  EXPECT_EQ(TerminalLockHolder(Dir(), kKey)->pid, static_cast<int>(::getpid()));
  // Another terminal, or the same ID in another simulation, is free.
  EXPECT_TRUE(TerminalLock(Dir(), TerminalLockKey("", "0071000457")).Held());
  EXPECT_TRUE(TerminalLock(Dir(), TerminalLockKey("simulation 1:2", "0071000456")).Held());

  first.Release();
  EXPECT_EQ(TerminalLockHolder(Dir(), kKey), std::nullopt);
  TerminalLock third(Dir(), kKey);
  EXPECT_TRUE(third.Held());
  TerminalLock moved = std::move(third);
  EXPECT_TRUE(moved.Held());
  EXPECT_EQ(TerminalLock(Dir(), kKey).GetState(), TerminalLock::State::kBusy);
  // Made owner-only, whatever the umask.
  struct stat st {};
  ASSERT_EQ(::stat(File().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The holder is the process the kernel shows with the lock, not a number in the file.
TEST_F(TerminalLockDir, TheHolderIsTheProcessThatHoldsTheLock) {
  guards_test::LockHolder holder(Dir(), kKey);
  ASSERT_TRUE(holder.Held());
  pkg_test::WriteFile(File(), "1\n");  // what anyone who can write the file might put there
  TerminalLock mine(Dir(), kKey);
  EXPECT_EQ(mine.GetState(), TerminalLock::State::kBusy);
  EXPECT_EQ(mine.Holder().pid, holder.Pid());
  holder.Release();
  EXPECT_TRUE(TerminalLock(Dir(), kKey).Held());
}

// A lock file another user could replace, remove or write is not used: the lock is refused.
TEST_F(TerminalLockDir, ALockFileOthersCouldTamperWithIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make files of another user";
  struct Case {
    const char* what;
    std::function<void(const std::string& file)> make;
  };
  const std::string target = Dir() + "/target";
  const Case cases[] = {
      {"a link", [&](const std::string& f) { std::filesystem::create_symlink(target, f); }},
      {"a FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); }},
      {"a second name", [&](const std::string& f) { ASSERT_EQ(::link(target.c_str(), f.c_str()), 0); }},
      {"another user's file",
       [](const std::string& f) {
         pkg_test::WriteFile(f, "");
         ASSERT_EQ(::chown(f.c_str(), kNobody, kNobody), 0);
       }},
      {"a file every user may write",
       [](const std::string& f) {
         pkg_test::WriteFile(f, "");
         ASSERT_EQ(::chmod(f.c_str(), 0666), 0);
       }},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(File());
    pkg_test::WriteFile(target, "keep");
    c.make(File());
    TerminalLock lock(Dir(), kKey);
    EXPECT_EQ(lock.GetState(), TerminalLock::State::kUnavailable) << c.what;
    EXPECT_NE(lock.Problem().find(kLockFileName), std::string::npos) << c.what << ": " << lock.Problem();
    EXPECT_EQ(pkg_test::ReadFile(target), "keep") << c.what;
  }
}

// Folders: the user's own, writable by nobody else; the package's, root's and sticky where
// its group writes. Every other folder is refused with what to do.
TEST(TerminalLockPlaces, OnlyFoldersNoOtherUserCanWriteAreUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make folders of another user";
  struct Case {
    const char* what;
    mode_t mode;
    uid_t owner;
    bool packaged;
    bool usable;
  };
  const Case cases[] = {
      {"own, owner-only", 0700, 0, false, true},
      {"own, others may read", 0755, 0, false, true},
      {"own, group may write", 0770, 0, false, false},
      {"every user may write", 01777, 0, false, false},
      {"another user's", 0700, kNobody, false, false},
      {"package's, sticky for its group", 03770, 0, true, true},
      {"package's, not sticky", 02770, 0, true, false},
      {"package's, not root's", 03770, kNobody, true, false},
      {"package's, every user may write", 03777, 0, true, false},
  };
  for (const Case& c : cases) {
    pkg_test::TempDir dir;
    const std::string folder = dir.path() / "locks";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
    ASSERT_EQ(::chown(folder.c_str(), c.owner, 0), 0);
    const LockPlace place = CheckLockDirectory(folder, c.packaged);
    EXPECT_EQ(!place.directory.empty(), c.usable) << c.what << ": " << place.problem;
    if (!c.usable) {
      EXPECT_NE(place.problem.find("cannot be used"), std::string::npos) << c.what;
    }
  }
  pkg_test::TempDir dir;
  const std::string link = dir.path() / "link";
  std::filesystem::create_symlink(dir.path(), link);
  EXPECT_TRUE(CheckLockDirectory(link, false).directory.empty()) << "a link to a folder";
  EXPECT_TRUE(CheckLockDirectory(dir.path() / "absent", false).directory.empty());
  EXPECT_TRUE(CheckLockDirectory("relative", false).directory.empty());
}

TEST(TerminalLockPlaces, TheSettingComesFirstAndIsChecked) {
  pkg_test::TempDir dir;
  ::setenv("ZOZI_UPGRADE_LOCK_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(TerminalLockPlace().directory, dir.path().string());
  ::setenv("ZOZI_UPGRADE_LOCK_DIR", (dir.path() / "absent").c_str(), 1);
  const LockPlace absent = TerminalLockPlace();
  EXPECT_EQ(absent.directory, "");
  EXPECT_NE(absent.problem.find("ZOZI_UPGRADE_LOCK_DIR"), std::string::npos) << absent.problem;
  ::unsetenv("ZOZI_UPGRADE_LOCK_DIR");
  TerminalLock nowhere("", kKey);
  EXPECT_EQ(nowhere.GetState(), TerminalLock::State::kUnavailable);
}

}  // namespace
