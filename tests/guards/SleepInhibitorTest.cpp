// The sleep inhibitor against a mock logind on a private bus: taken with what it blocks,
// released at the end of the part; without logind the installation goes on and says once
// that the machine may sleep.
#include <gtest/gtest.h>

#include "PrivateBus.h"
#include "WizardProcess.h"
#include "cli/CliExitCodes.h"
#include "device/SleepInhibitor.h"

namespace {

using guards_test::PrivateBus;
using guards_test::WizardFolder;

constexpr const char* kWhat =
    "'sleep:idle:shutdown:handle-lid-switch:handle-suspend-key:handle-hibernate-key:handle-power-key', "
    "'zozi-upgrade'";

TEST(SleepInhibitor, TakenWithWhatItBlocksAndReleased) {
  PrivateBus bus;
  ASSERT_TRUE(bus.Ok());
  ASSERT_TRUE(bus.StartLogind());
  SleepInhibitor inhibitor;
  std::string problem;
  ASSERT_TRUE(inhibitor.Take(&problem)) << problem;
  EXPECT_TRUE(bus.WaitForInhibitor("zozi-upgrade", true));
  const std::string list = bus.Inhibitors();
  EXPECT_NE(list.find(kWhat), std::string::npos) << list;
  EXPECT_NE(list.find("'block'"), std::string::npos) << list;
  EXPECT_TRUE(inhibitor.Take(&problem));  // held: not a second one
  inhibitor.Release();
  EXPECT_TRUE(bus.WaitForInhibitor("zozi-upgrade", false)) << bus.Inhibitors();
}

TEST(SleepInhibitor, WithoutLogindOrBusItSaysWhy) {
  PrivateBus bus;
  ASSERT_TRUE(bus.Ok());
  SleepInhibitor inhibitor;
  std::string problem;
  EXPECT_FALSE(inhibitor.Take(&problem));  // a bus without logind
  EXPECT_FALSE(problem.empty());
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
  problem.clear();
  EXPECT_FALSE(inhibitor.Take(&problem));
  EXPECT_NE(problem.find("no system bus"), std::string::npos) << problem;
}

// A whole run: logind lists the inhibitor while the part is written and not after the run.
TEST(SleepInhibitor, AnInstallationKeepsTheMachineAwakeWhileItWrites) {
  PrivateBus bus;
  ASSERT_TRUE(bus.Ok());
  ASSERT_TRUE(bus.StartLogind());
  WizardFolder folder;
  const pid_t run = folder.Start(folder.Install(), "run");
  EXPECT_TRUE(bus.WaitForInhibitor("zozi-upgrade", true));
  const guards_test::Outcome end = folder.Wait(run, "run");
  EXPECT_EQ(end.exitCode, kCliSuccess) << end.out << end.err;
  EXPECT_TRUE(bus.WaitForInhibitor("zozi-upgrade", false));
  EXPECT_EQ(end.err.find("may go to sleep"), std::string::npos) << end.err;
}

TEST(SleepInhibitor, WithoutLogindTheRunGoesOnAndSaysSoOnce) {
  PrivateBus bus;
  ASSERT_TRUE(bus.Ok());
  WizardFolder folder(guards_test::QuickTerminal(), guards_test::ThreeParts());
  const guards_test::Outcome end = folder.Wait(folder.Start(folder.Install(), "run"), "run");
  EXPECT_EQ(end.exitCode, kCliSuccess) << end.out << end.err;
  const size_t first = end.err.find("The computer may go to sleep during the installation");
  ASSERT_NE(first, std::string::npos) << end.err;
  EXPECT_EQ(end.err.find("may go to sleep", first + 30), std::string::npos) << end.err;
}

// A run that its checks refuse before anything is written never comes near a sleep, and
// does not speak of one: a backup asked of a terminal that cannot upload.
TEST(SleepInhibitor, ARunRefusedBeforeWritingSaysNothingOfSleep) {
  PrivateBus bus;
  ASSERT_TRUE(bus.Ok());
  WizardFolder folder;
  const guards_test::Outcome end =
      folder.Wait(folder.Start(folder.Install({"--backup", folder.Path("backup.bak")}), "run"), "run");
  EXPECT_EQ(end.exitCode, kCliNotStarted) << end.out << end.err;
  EXPECT_NE(end.err.find("cannot upload its firmware"), std::string::npos) << end.err;
  EXPECT_EQ(end.err.find("may go to sleep"), std::string::npos) << end.err;
}

}  // namespace
