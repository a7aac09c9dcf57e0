// The lock taken around the requests that change a terminal: a start or reset that finds the
// terminal locked never reaches it, a start holds the lock until the attempt ends, a start
// that failed lets it go.
#include <gtest/gtest.h>
#include <unistd.h>

#include "device/GuardedDeviceLibrary.h"
#include "package/PackageTestKit.h"
#include "support/FakeDeviceLibrary.h"

namespace {

using testing_support::FakeDeviceLibrary;

class Guarded : public ::testing::Test {
 protected:
  Guarded() {
    auto fake = std::make_unique<FakeDeviceLibrary>();
    m_fake = fake.get();
    m_library = std::make_unique<GuardedDeviceLibrary>(
        std::move(fake), LockPlace{m_dir.path().string(), {}}, "",
        [this](const std::string& guard, const std::string&) { m_warnings.push_back(guard); }, false);
  }
  uint32_t Start(const char* id) {
    return m_library->RAVDeviceFirmwareUpgrade(id, kDeviceIdLength, nullptr, nullptr);
  }
  std::optional<int> BusyBy(const char* id) { return m_library->TerminalBusyBy(id, kDeviceIdLength); }
  // What another program on this machine finds.
  TerminalLock::State Other(const char* id) {
    return TerminalLock(m_dir.path().string(), TerminalLockKey("", id)).GetState();
  }

  pkg_test::TempDir m_dir;
  FakeDeviceLibrary* m_fake = nullptr;
  std::vector<std::string> m_warnings;
  std::unique_ptr<GuardedDeviceLibrary> m_library;
};

TEST_F(Guarded, AStartHoldsTheTerminalUntilTheAttemptEnds) {
  ASSERT_EQ(Start("0071000456"), UPG_OK);
  EXPECT_EQ(Other("0071000456"), TerminalLock::State::kBusy);
  EXPECT_EQ(BusyBy("0071000456"), std::nullopt);  // not busy for the run that holds it
  ASSERT_EQ(Start("0071000456"), UPG_OK);         // its next part
  EXPECT_EQ(m_fake->upgrades.size(), 2u);
  m_library.reset();
  EXPECT_EQ(Other("0071000456"), TerminalLock::State::kHeld);
}

TEST_F(Guarded, ATerminalAnotherProgramUpdatesIsNeverReached) {
  TerminalLock other(m_dir.path().string(), TerminalLockKey("", "0071000456"));
  ASSERT_TRUE(other.Held());
  EXPECT_EQ(BusyBy("0071000456"), std::optional<int>(::getpid()));
  EXPECT_EQ(BusyBy("0071000457"), std::nullopt);
  EXPECT_EQ(Start("0071000456"), UPG_ERR_TERMINAL_BUSY);
  EXPECT_EQ(m_library->ReturnToRuntimeMode("0071000456", kDeviceIdLength),
            TerminalResetResult::kInstallRunning);
  EXPECT_TRUE(m_fake->upgrades.empty());
  other.Release();
  EXPECT_EQ(Start("0071000456"), UPG_OK);
}

TEST_F(Guarded, AFailedStartOrAResetLetsTheTerminalGo) {
  m_fake->upgradeResults = {UPG_ERR_CONNECT};
  EXPECT_EQ(Start("0071000456"), UPG_ERR_CONNECT);
  EXPECT_EQ(Other("0071000456"), TerminalLock::State::kHeld);
  m_library->ReturnToRuntimeMode("0071000456", kDeviceIdLength);
  EXPECT_EQ(Other("0071000456"), TerminalLock::State::kHeld);
  EXPECT_TRUE(m_warnings.empty());
}

// What the backend knows of a terminal and of the last installation reaches the wizard through
// the guards unchanged: a terminal the system refuses, a terminal that left the bus, the backup
// that was completed, the user's yes to replacing a backup file.
TEST(GuardedPassesOn, AccessFailureCauseAndBackups) {
  struct Backend : FakeDeviceLibrary {
    std::string replaceAllowed;
    TerminalAccess AccessOf(const char*, uint32_t) override { return TerminalAccess::kNoRights; }
    FailureCause LastFailureCause() override { return FailureCause::kTerminalLeftBus; }
    bool CommittedBackup(std::string* path) override { return *path = "/b/t-2.bak", true; }
    void AllowBackupReplacing(const std::string& path) override { replaceAllowed = path; }
  };
  auto backend = std::make_unique<Backend>();
  Backend& inner = *backend;
  GuardedDeviceLibrary library(
      std::move(backend), LockPlace{}, "", [](const std::string&, const std::string&) {}, false);
  EXPECT_EQ(library.AccessOf("0071000456", kDeviceIdLength), TerminalAccess::kNoRights);
  EXPECT_EQ(library.LastFailureCause(), FailureCause::kTerminalLeftBus);
  std::string committed;
  EXPECT_TRUE(library.CommittedBackup(&committed));
  EXPECT_EQ(committed, "/b/t-2.bak");
  library.AllowBackupReplacing("/b/t.bak");
  EXPECT_EQ(inner.replaceAllowed, "/b/t.bak");
}

// Without a place for the locks no terminal is reached: the start, the lock and a reset are
// refused with the reason of the place.
TEST(GuardedWithoutLocks, RefusesEveryWriteWithTheReason) {
  auto fake = std::make_unique<FakeDeviceLibrary>();
  FakeDeviceLibrary& inner = *fake;
  GuardedDeviceLibrary library(
      std::move(fake), LockPlace{{}, "no folder: set one"}, "", [](const std::string&, const std::string&) {},
      false);
  EXPECT_EQ(library.LockTerminal("0071000456", kDeviceIdLength), UPG_ERR_LOCK_UNAVAILABLE);
  EXPECT_EQ(library.RAVDeviceFirmwareUpgrade("0071000456", kDeviceIdLength, nullptr, nullptr),
            UPG_ERR_LOCK_UNAVAILABLE);
  EXPECT_EQ(library.ReturnToRuntimeMode("0071000456", kDeviceIdLength), TerminalResetResult::kNoLock);
  EXPECT_EQ(library.LockProblem(), "no folder: set one");
  EXPECT_TRUE(inner.upgrades.empty());
}

// Terminals of two simulations never share a lock; the same ID in one scope does.
TEST(GuardedScopes, TwoSimulationsNeverBlockEachOther) {
  pkg_test::TempDir dir;
  auto make = [&](const std::string& scope) {
    return GuardedDeviceLibrary(
        std::make_unique<FakeDeviceLibrary>(), LockPlace{dir.path().string(), {}}, scope,
        [](const std::string&, const std::string&) {}, false);
  };
  GuardedDeviceLibrary first = make("simulation 1:10"), second = make("simulation 1:11"),
                       sameFile = make("simulation 1:10");
  EXPECT_EQ(first.LockTerminal("0071000456", kDeviceIdLength), UPG_OK);
  EXPECT_EQ(second.LockTerminal("0071000456", kDeviceIdLength), UPG_OK);
  EXPECT_EQ(sameFile.LockTerminal("0071000456", kDeviceIdLength), UPG_ERR_TERMINAL_BUSY);
  first.UnlockTerminal("0071000456", kDeviceIdLength);
  EXPECT_EQ(sameFile.LockTerminal("0071000456", kDeviceIdLength), UPG_OK);
}

// The holder that refused a lock is still named after it let the terminal go, for the
// message of the refused start; the next lock forgets it.
TEST(GuardedScopes, TheHolderSeenAtARefusalStaysForItsMessage) {
  pkg_test::TempDir dir;
  auto make = [&] {
    return GuardedDeviceLibrary(
        std::make_unique<FakeDeviceLibrary>(), LockPlace{dir.path().string(), {}}, "",
        [](const std::string&, const std::string&) {}, false);
  };
  GuardedDeviceLibrary holder = make(), loser = make();
  ASSERT_EQ(holder.LockTerminal("0071000456", kDeviceIdLength), UPG_OK);
  ASSERT_EQ(loser.LockTerminal("0071000456", kDeviceIdLength), UPG_ERR_TERMINAL_BUSY);
  holder.UnlockTerminal("0071000456", kDeviceIdLength);
  EXPECT_FALSE(loser.TerminalBusyBy("0071000456", kDeviceIdLength));
  EXPECT_EQ(loser.LockRefusedBy(), std::optional<int>(::getpid()));
  EXPECT_EQ(loser.TerminalBusyUser(), ProcessOwnerName(::getpid()));
  ASSERT_EQ(loser.LockTerminal("0071000456", kDeviceIdLength), UPG_OK);
  EXPECT_EQ(loser.LockRefusedBy(), std::optional<int>(0));
}

}  // namespace
