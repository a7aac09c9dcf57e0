// The lock per terminal ID: its file name, a second taker in the same directory, what a
// prober learns, and lock places that must not be followed or waited on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "device/GuardedDeviceLibrary.h"
#include "device/TerminalLock.h"
#include "package/PackageTestKit.h"

namespace {

struct NameCase {
  const char* id;
  const char* file;
};

TEST(TerminalLockName, NamesEveryIdInsideTheDirectory) {
  const NameCase cases[] = {
      {"0071000456", "zozi-upgrade-0071000456.lock"},
      {"ab12cd", "zozi-upgrade-AB12CD.lock"},  // IDs compare without regard to case
      {"../../etc/passwd", "zozi-upgrade-%2E%2E%2F%2E%2E%2FETC%2FPASSWD.lock"},
      {"a b\n", "zozi-upgrade-A%20B%0A.lock"},
      {"\xC3\xA9", "zozi-upgrade-%C3%A9.lock"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(TerminalLockFileName(c.id), c.file) << c.id;
}

class TerminalLockDir : public ::testing::Test {
 protected:
  std::string Dir() const { return m_dir.path().string(); }
  pkg_test::TempDir m_dir;
};

TEST_F(TerminalLockDir, ASecondTakerIsRefusedAndLearnsTheHolder) {
  TerminalLock first(Dir(), "0071000456");
  ASSERT_TRUE(first.Held()) << first.Problem();
  // Another open of the same file, as another program would make it: refused at once.
  TerminalLock second(Dir(), "0071000456");
  EXPECT_EQ(second.GetState(), TerminalLock::State::kBusy);
  EXPECT_EQ(second.OtherProcess(), static_cast<int>(::getpid()));
  TerminalLock sameInOtherCase(Dir(), "0071000456");
  EXPECT_EQ(sameInOtherCase.GetState(), TerminalLock::State::kBusy);
  EXPECT_EQ(TerminalLockHolder(Dir(), "0071000456"), std::optional<int>(::getpid()));
  // Another terminal is free.
  TerminalLock other(Dir(), "0071000457");
  EXPECT_TRUE(other.Held());

  first.Release();
  EXPECT_EQ(TerminalLockHolder(Dir(), "0071000456"), std::nullopt);
  TerminalLock third(Dir(), "0071000456");
  EXPECT_TRUE(third.Held());
  // Moving a held lock keeps it held.
  TerminalLock moved = std::move(third);
  EXPECT_TRUE(moved.Held());
  EXPECT_EQ(TerminalLock(Dir(), "0071000456").GetState(), TerminalLock::State::kBusy);
}

TEST_F(TerminalLockDir, ALockIsMadeForEveryUserOfTheMachine) {
  const mode_t old = ::umask(077);
  TerminalLock lock(Dir(), "0071000456");
  ::umask(old);
  ASSERT_TRUE(lock.Held());
  struct stat st {};
  ASSERT_EQ(::stat((m_dir.path() / TerminalLockFileName("0071000456")).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
}

// A link or a FIFO where the lock file belongs is neither followed nor waited on.
TEST_F(TerminalLockDir, WhatIsNotARegularFileIsNotUsed) {
  const std::string target = (m_dir.path() / "target").string();
  pkg_test::WriteFile(target, "keep");
  const std::filesystem::path link = m_dir.path() / TerminalLockFileName("LINK");
  std::filesystem::create_symlink(target, link);
  const std::filesystem::path fifo = m_dir.path() / TerminalLockFileName("FIFO");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  for (const char* id : {"LINK", "FIFO"}) {
    TerminalLock lock(Dir(), id);
    EXPECT_EQ(lock.GetState(), TerminalLock::State::kUnavailable) << id;
    EXPECT_FALSE(lock.Problem().empty()) << id;
    EXPECT_EQ(TerminalLockHolder(Dir(), id), std::nullopt) << id;
  }
  EXPECT_EQ(pkg_test::ReadFile(target), "keep");
}

TEST(TerminalLockDirectoryChoice, TheSettingComesFirstAndMustBeADirectory) {
  pkg_test::TempDir dir;
  ::setenv("ZOZI_UPGRADE_LOCK_DIR", dir.path().c_str(), 1);
  EXPECT_EQ(TerminalLockDirectory(), dir.path().string());
  ::setenv("ZOZI_UPGRADE_LOCK_DIR", (dir.path() / "absent").c_str(), 1);
  EXPECT_EQ(TerminalLockDirectory(), "");
  ::unsetenv("ZOZI_UPGRADE_LOCK_DIR");
  TerminalLock nowhere("", "0071000456");
  EXPECT_EQ(nowhere.GetState(), TerminalLock::State::kUnavailable);
}

}  // namespace
